// Showing a picture exactly as the game would: the console's page, presented by the
// terminal back end, until a key.
#include "tools/picture_show.h"

#include <unistd.h>

#include <exception>

#include "console/console.h"
#include "frontend/terminal/terminal_backend.h"

namespace quimble {

bool show_picture(const Page& page, std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "show needs a terminal on standard input and output";
        return false;
    }
    try {
        RealClock clock;
        TerminalBackend backend(clock);
        Console console(clock, backend);
        console.set_text_mode();
        console.screen().store_bytes(0, page);
        console.read_key();
        console.finish();
    } catch (const TerminalLost&) {
        error = "the terminal went away";
        return false;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace quimble
