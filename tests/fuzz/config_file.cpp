// The configuration file: any text either reads or is refused with ConfigError; what reads can
// be looked up.
#include "fuzz_support.h"
#include "platform/os/config.h"

using namespace tarvokin::os;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const Config config = Config::parse(fuzz::textOf(data, size), "fuzz.ini");
        for (const char *key : {"password", "api", "ca_file", "folder"})
            (void)config.value("database", key, "x");
        (void)config.intValue("database", "directory_port", 5432);
        try {
            (void)config.required("anaf", "api");
        } catch (const ConfigError &) {
        }
    } catch (const ConfigError &) {
    }
    return 0;
}
