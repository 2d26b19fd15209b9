#include "sandbox/state_journal.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

using nlohmann::json;

void applyChange(json &state, const json &change)
{
    if (change.contains("set")) {
        state[change.at("set").get<std::string>()][change.at("key").get<std::string>()] =
            change.at("value");
    } else if (change.contains("erase")) {
        auto section = state.find(change.at("erase").get<std::string>());
        if (section != state.end() && section->is_object())
            section->erase(change.at("key").get<std::string>());
    } else if (change.contains("add")) {
        json &section = state[change.at("add").get<std::string>()];
        if (!section.is_array())
            section = json::array();
        const json &value = change.at("value");
        for (const auto &element : section)
            if (element.value("index", std::uint64_t{0}) == value.value("index", std::uint64_t{1}))
                return;
        section.push_back(value);
    } else if (change.contains("next")) {
        const std::string name = change.at("next").get<std::string>();
        const std::uint64_t value = change.at("value").get<std::uint64_t>();
        if (!state.contains(name) || state[name].get<std::uint64_t>() < value)
            state[name] = value;
    } else {
        throw SandboxError("unknown change in the state journal: " + change.dump());
    }
}

} // namespace

StateJournal::StateJournal(const std::filesystem::path &folder)
    : file_(folder / "state.json"), journalFile_(folder / "state.journal")
{
}

StateJournal::~StateJournal()
{
    if (journalFd_ >= 0)
        ::close(journalFd_);
}

json StateJournal::setChange(const char *section, const std::string &key, json value)
{
    return {{"set", section}, {"key", key}, {"value", std::move(value)}};
}

json StateJournal::eraseChange(const char *section, const std::string &key)
{
    return {{"erase", section}, {"key", key}};
}

json StateJournal::addChange(const char *section, json value)
{
    return {{"add", section}, {"value", std::move(value)}};
}

json StateJournal::nextChange(const char *name, std::uint64_t value)
{
    return {{"next", name}, {"value", value}};
}

void StateJournal::load(const std::function<void(const json &)> &restore) const
{
    json state = json::object();
    try {
        if (std::filesystem::exists(file_)) {
            std::ifstream in(file_);
            state = json::parse(in);
        }
        std::ifstream journalIn(journalFile_, std::ios::binary);
        std::stringstream journalText;
        journalText << journalIn.rdbuf();
        const std::string lines = journalText.str();
        for (std::size_t start = 0; start < lines.size();) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                break; // cut short by a crash while being written: the change never happened
            applyChange(state, json::parse(lines.substr(start, end - start)));
            start = end + 1;
        }
        restore(state);
    } catch (const json::exception &error) {
        throw SandboxError("unreadable state " + file_.string() + " with " +
                           journalFile_.string() + ": " + error.what());
    }
}

void StateJournal::writeSnapshot(const json &state)
{
    // Written beside and renamed, so a crash never leaves half a file.
    try {
        os::writeWholeFile(file_, state.dump(1));
    } catch (const os::FileError &error) {
        throw SandboxError(error.what());
    }

    // Everything journalled is in the snapshot now. A crash before the journal is emptied
    // replays changes the snapshot already holds, which changes nothing.
    if (journalFd_ < 0) {
        journalFd_ = ::open(journalFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (journalFd_ < 0)
            throw SandboxError("cannot open " + journalFile_.string() + ": " +
                               std::strerror(errno));
    }
    if (::ftruncate(journalFd_, 0) != 0)
        throw SandboxError("cannot empty " + journalFile_.string() + ": " + std::strerror(errno));
    pending_ = 0;
}

void StateJournal::append(const json &change)
{
    if (journalFd_ < 0)
        throw SandboxError("the state journal " + journalFile_.string() + " is not open");
    // One write of the whole line, so that a crash leaves at worst the last line cut short; a
    // line that fails half-way is cut off again, so that the next one starts on a line of its own.
    const std::string line = change.dump() + "\n";
    const off_t before = ::lseek(journalFd_, 0, SEEK_END);
    std::size_t written = 0;
    while (written < line.size()) {
        ssize_t chunk = ::write(journalFd_, line.data() + written, line.size() - written);
        if (chunk < 0 && errno == EINTR)
            continue;
        if (chunk <= 0) {
            const int error = errno;
            if (before >= 0 && ::ftruncate(journalFd_, before) != 0) {
                // Nothing more to do: the next start drops a damaged last line only.
            }
            throw SandboxError("cannot write " + journalFile_.string() + ": " +
                               std::strerror(error));
        }
        written += static_cast<std::size_t>(chunk);
    }
    ++pending_;
}

} // namespace tarvokin::sandbox
