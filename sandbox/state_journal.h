#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvokin::sandbox {

// Keeps a state as a JSON document in a folder: `state.json` holds a whole snapshot,
// `state.journal` the changes made since, one JSON object a line, appended as they happen. The
// snapshot is only rewritten (beside, then renamed) when the owner asks, after which the journal
// starts empty. Replaying a change twice is harmless, and a last line cut short by a crash is
// dropped, so no crash leaves an unreadable state. Not thread-safe: the owner serialises calls.
//
// Changes, one JSON object a line:
//   {"set": SECTION, "key": K, "value": V}   an entry of an object section (tokens, codes, ...)
//   {"erase": SECTION, "key": K}
//   {"add": SECTION, "value": V}             an element of an array section, unless one with
//                                            the same "index" is there already
//   {"next": NAME, "value": N}               a counter, which only grows
class StateJournal {
public:
    explicit StateJournal(const std::filesystem::path &folder);
    ~StateJournal();
    StateJournal(const StateJournal &) = delete;
    StateJournal &operator=(const StateJournal &) = delete;

    static nlohmann::json setChange(const char *section, const std::string &key,
                                    nlohmann::json value);
    static nlohmann::json eraseChange(const char *section, const std::string &key);
    static nlohmann::json addChange(const char *section, nlohmann::json value);
    static nlohmann::json nextChange(const char *name, std::uint64_t value);

    // The snapshot with the journal replayed onto it, handed to `restore`; an empty object when
    // neither file is there. A JSON error in the files or in `restore` becomes a SandboxError
    // naming both files.
    void load(const std::function<void(const nlohmann::json &)> &restore) const;
    // Writes `state` as the snapshot and empties the journal. Throws SandboxError.
    void writeSnapshot(const nlohmann::json &state);
    // Appends one change; throws SandboxError, leaving the journal as it was, when it cannot.
    void append(const nlohmann::json &change);
    // Changes appended since the last snapshot.
    int pending() const { return pending_; }

private:
    std::filesystem::path file_;
    std::filesystem::path journalFile_;
    int journalFd_ = -1;
    int pending_ = 0;
};

} // namespace tarvokin::sandbox
