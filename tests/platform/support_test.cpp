// Configuration, folders and the SHA-256 digest.
#include "platform/crypto/sha256.h"
#include "platform/os/config.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tarvokin;
using namespace tarvokin::testsupport;

namespace {

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old, hadOld_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { hadOld_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char *name_;
    std::string old_;
    bool hadOld_ = false;
};

} // namespace

TEST(Sha256, digests_utf8_text_as_lowercase_hex)
{
    struct Case {
        std::string text, hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"demo", "2a97516c354b68848cdbd8f54a226a0a55b21ed138e207ad6c5cbb9c00aa5aea"},
        {"parolă", "6dcf62a2bd7eb90cf724ffdf5279d2be3df6b159f80f7d080c5448131195bc0d"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crypto::sha256Hex(c.text), c.hex) << c.text;
}

TEST(Config, reads_sections_keys_and_comments)
{
    auto config = os::Config::parse("; comment\n# another\n[database]\n host = 127.0.0.1 \nport=55432\n\n[anaf]\napi = https://x/y?z=1\n");
    EXPECT_EQ(config.value("database", "host"), "127.0.0.1");
    EXPECT_EQ(config.intValue("database", "port", 5432), 55432);
    EXPECT_EQ(config.value("anaf", "api"), "https://x/y?z=1");
    EXPECT_EQ(config.value("anaf", "missing", "fallback"), "fallback");
    EXPECT_EQ(config.intValue("anaf", "missing", 7), 7);
    EXPECT_FALSE(config.has("database", "api"));
}

TEST(Config, bad_files_and_values_are_named_in_the_error)
{
    EXPECT_THROW(os::Config::parse("[a]\nno equals sign here\n"), os::ConfigError);
    EXPECT_THROW(os::Config::parse("[a]\nport = 12ab\n").intValue("a", "port", 0), os::ConfigError);
    EXPECT_THAT([] { os::Config::load("/nonexistent/tarvokin.ini"); },
                ThrowsMessage<os::ConfigError>(HasSubstr("/nonexistent/tarvokin.ini")));
    EXPECT_THAT([] { os::Config::parse("[a]\nk =\n").required("a", "k"); },
                ThrowsMessage<os::ConfigError>(HasSubstr("[a] k")));
}

TEST(Config, default_path_follows_the_environment)
{
    {
        ScopedEnv config("TARVOKIN_CONFIG", "/etc/somewhere/t.ini");
        EXPECT_EQ(os::Config::defaultPath(), "/etc/somewhere/t.ini");
    }
    ScopedEnv config("TARVOKIN_CONFIG", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-data");
    EXPECT_EQ(os::Config::defaultPath(), "/tmp/xdg-data/Tarvokin/tarvokin.ini");
}

TEST(Folders, roaming_folder_falls_back_from_override_to_xdg_to_home_to_nothing)
{
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(os::roamingAppDataFolder({"/custom", ""}), "/custom");
    EXPECT_EQ(os::roamingAppDataFolder({}), "/home/op/.local/share");
    {
        ScopedEnv xdgSet("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(os::roamingAppDataFolder({}), "/xdg");
    }
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_TRUE(os::roamingAppDataFolder({}).empty());
}

TEST(Folders, folders_are_created_when_missing_and_a_file_in_the_way_is_named)
{
    auto base = std::filesystem::temp_directory_path() / ("tvk-common-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    auto folder = os::commonAppDataFolder({"", (base / "a" / "b").string()});
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // A file where the folder or one of its parents should be: an error naming the folder.
    std::ofstream(base / "file") << "x";
    for (const auto &blocked : {base / "file", base / "file" / "below"}) {
        SCOPED_TRACE(blocked.string());
        EXPECT_THAT([&] { os::ensureFolder(blocked); },
                    ThrowsMessage<os::FolderError>(StartsWith("Cannot create folder " + blocked.string() + ": ")));
    }
    std::filesystem::remove_all(base);
}

TEST(Files, a_whole_file_replaces_the_old_one_and_a_failed_write_leaves_it_and_no_stray_file)
{
    auto base = std::filesystem::temp_directory_path() / ("tvk-files-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "taken" / "inside");
    const auto file = base / "a b.pdf";
    auto read = [](const std::filesystem::path &path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(base))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };

    os::writeWholeFile(file, std::string("first\0\xFF", 7));
    EXPECT_EQ(read(file), std::string("first\0\xFF", 7));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(std::filesystem::status(file).permissions()), 0666 & ~mask);
    os::writeWholeFile(file, "");
    EXPECT_EQ(std::filesystem::file_size(file), 0u);

    // A folder in the way, a missing folder: the error names the file; nothing else changes.
    for (const auto &blocked : {base / "taken", base / "missing" / "x.pdf"}) {
        SCOPED_TRACE(blocked.string());
        EXPECT_THAT([&] { os::writeWholeFile(blocked, "second"); },
                    ThrowsMessage<os::FileError>(StartsWith("Cannot write file " + blocked.string() + ": ")));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"a b.pdf", "taken"}));
    EXPECT_TRUE(std::filesystem::is_directory(base / "taken" / "inside"));
    std::filesystem::remove_all(base);
}

TEST(Files, a_name_from_data_is_made_to_stay_in_its_folder_and_keeps_every_other_character)
{
    struct Case {
        std::string name, safe;
    } cases[] = {
        {"DA/12.pdf", "DA_12.pdf"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a\\b", "a_b"},
        {std::string("a\0b", 3), "a_b"},
        {"tab\there\r\n\x7F", "tab_here___"},
        {"A..1.xml", "A..1.xml"},
        {"DA 12 \xC8\x98.pdf", "DA 12 \xC8\x98.pdf"}, // blanks and letters beyond ASCII stay
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::safeFileName(c.name), c.safe) << c.name;
}
