#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "sandbox/realistic_state.h"
#include "sandbox/sandbox_error.h"
#include "tests/support/temporary_folder.h"

namespace tarvokin::sandbox::test {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void append(const fs::path &file, const std::string &text)
{
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// The state alone, in folders of its own, with no received invoices and no processing time.
class StateJournal : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tarvokin::testsupport::makeTemporaryFolder("tarvokin-state-test");
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
    }
    void TearDown() override { fs::remove_all(root_); }

    Options options(const char *folder) const
    {
        Options chosen;
        chosen.stateFolder = root_ / folder;
        chosen.receivedInvoices = 0;
        chosen.processingDelay = std::chrono::milliseconds(0);
        return chosen;
    }
    // What a crash leaves: the files as they are while the state is alive, copied to "b".
    void crashInto()
    {
        for (const char *name : {"state.json", "state.journal"})
            fs::copy_file(root_ / "a" / name, root_ / "b" / name, fs::copy_options::overwrite_existing);
    }
    static EfacturaUpload upload(const std::string &number)
    {
        EfacturaUpload made;
        made.environment = "test";
        made.cif = "12345674";
        made.standard = "UBL";
        made.uploadedMillis = 1000;
        made.verdict = "ok";
        made.xml = "<Invoice/>";
        made.sellerCif = "12345674";
        made.invoiceNumber = number;
        made.issueDate = "2026-03-20";
        return made;
    }
    static std::size_t messageCount(const RealisticState &state)
    {
        return state.messages("test", 1LL << 50).size();
    }

    fs::path root_;
};

TEST_F(StateJournal, uploads_and_tokens_survive_a_crash_and_the_snapshot_is_not_rewritten_per_change)
{
    RealisticState state(options("a"));
    const std::string snapshot = read(root_ / "a" / "state.json");
    const std::uint64_t first = state.recordUpload(upload("A-1")).index;
    state.recordUpload(upload("A-2"));
    auto code = state.newAuthorizationCode("66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef", "https://x/cb");
    auto tokens = state.redeemCode(code, "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef", 5000);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(read(root_ / "a" / "state.json"), snapshot);
    EXPECT_FALSE(read(root_ / "a" / "state.journal").empty());

    crashInto();
    RealisticState restarted(options("b"));
    ASSERT_TRUE(restarted.upload("test", first));
    EXPECT_EQ(restarted.upload("test", first)->invoiceNumber, "A-1");
    EXPECT_EQ(messageCount(restarted), 2u);
    EXPECT_TRUE(restarted.knowsAccessToken(tokens->accessToken, 6000));
    EXPECT_FALSE(restarted.redeemCode(code, "66b0637f167d5ffcce5fe495ab7c3b0db1e256e653767cef", 6000))
        << "a spent code stays spent";
    EXPECT_EQ(restarted.recordUpload(upload("A-3")).index, first + 2);
    // The restart folded the journal into the snapshot.
    EXPECT_NE(read(root_ / "b" / "state.json").find("A-2"), std::string::npos);
}

TEST_F(StateJournal, a_long_journal_is_folded_into_the_snapshot_as_it_goes)
{
    RealisticState state(options("a"));
    const std::string snapshot = read(root_ / "a" / "state.json");
    const int uploads = RealisticState::compactEvery; // several journal lines each
    for (int i = 0; i < uploads; ++i)
        state.recordUpload(upload("B-" + std::to_string(i)));
    EXPECT_NE(read(root_ / "a" / "state.json"), snapshot);
    const std::string journal = read(root_ / "a" / "state.journal");
    EXPECT_LT(std::count(journal.begin(), journal.end(), '\n'), RealisticState::compactEvery);
    crashInto();
    EXPECT_EQ(messageCount(RealisticState(options("b"))), static_cast<std::size_t>(uploads));
}

TEST_F(StateJournal, a_last_change_cut_short_by_a_crash_is_dropped_and_the_rest_kept)
{
    RealisticState state(options("a"));
    state.recordUpload(upload("A-1"));
    crashInto();
    append(root_ / "b" / "state.journal", "{\"add\":\"uploads\",\"value\":{\"index\":77");
    RealisticState restarted(options("b"));
    EXPECT_EQ(messageCount(restarted), 1u);
}

TEST_F(StateJournal, a_journal_replayed_onto_a_snapshot_that_holds_it_changes_nothing)
{
    std::string journal;
    {
        RealisticState state(options("a"));
        state.recordUpload(upload("A-1"));
        state.recordUpload(upload("A-2"));
        journal = read(root_ / "a" / "state.journal");
    } // compacts
    EXPECT_EQ(read(root_ / "a" / "state.journal"), "");
    append(root_ / "a" / "state.journal", journal);
    RealisticState restarted(options("a"));
    EXPECT_EQ(messageCount(restarted), 2u);
}

TEST_F(StateJournal, a_damaged_journal_line_is_a_clear_error_naming_the_files)
{
    {
        RealisticState state(options("a"));
        state.recordUpload(upload("A-1"));
        crashInto();
    }
    append(root_ / "b" / "state.journal", "not json\n{\"next\":\"next_uit\",\"value\":3}\n");
    try {
        RealisticState restarted(options("b"));
        FAIL() << "a damaged journal was read";
    } catch (const SandboxError &error) {
        EXPECT_NE(std::string(error.what()).find("state.journal"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace tarvokin::sandbox::test
