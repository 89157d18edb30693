// Until the terminal back end is there, showing is not available.
#include "tools/picture_show.h"

namespace quimble {

bool show_picture(const Page&, std::string& error)
{
    error = "show is not available in this build";
    return false;
}

}  // namespace quimble
