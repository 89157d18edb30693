// A picture source of any content: it compiles or fails with one line naming a line;
// what compiles decompiles to the canonical source, which compiles to the same page
// and decompiles to itself.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/picture_source.h"

namespace {

using namespace quimble;

void require(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_picture_source: %s\n", what.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    Page page{};
    std::string error;
    if (!compile_picture(source, page, error)) {
        if (!error.starts_with("line ") || error.find('\n') != std::string::npos) {
            require(false, "error: " + error);
        }
        return 0;
    }
    const std::string canonical = decompile_picture(page, source_comment(source));
    Page again{};
    if (!compile_picture(canonical, again, error)) {
        require(false, "the canonical source fails: " + error);
    }
    require(again == page, "the canonical source gives another page");
    require(decompile_picture(again, source_comment(canonical)) == canonical,
            "the canonical source is not canonical");
    return 0;
}
