// The remembered login file: any content either reads as a record or is refused with
// std::runtime_error; a record read saves and reads back the same.
#include "fuzz_support.h"
#include "shell/remembered_login.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::filesystem::path file = fuzz::scratchFolder() / "KespTobrel.json";
    fuzz::writeFile(file, fuzz::textOf(data, size));
    RememberedLogin login;
    try {
        login = RememberedLogin::load(file);
    } catch (const std::runtime_error &) {
        return 0;
    }
    login.save(file);
    const RememberedLogin again = RememberedLogin::load(file);
    fuzz::require(again.company == login.company && again.username == login.username);
    return 0;
}
