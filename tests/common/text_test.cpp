#include "common/text.h"

#include <gtest/gtest.h>

using tarvokin::excerpt;

namespace {

std::string times(const std::string &unit, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

TEST(Excerpt, a_text_within_the_bound_is_shown_whole_and_a_longer_one_is_cut_with_its_length)
{
    EXPECT_EQ(excerpt(""), "");
    EXPECT_EQ(excerpt(times("a", 300)), times("a", 300));
    EXPECT_EQ(excerpt(times("a", 301)), times("a", 300) + "... (301 caractere in total)");
    EXPECT_EQ(excerpt("abcdef", 3), "abc... (6 caractere in total)");
}

TEST(Excerpt, counts_and_cuts_characters_not_bytes)
{
    // "ț" is two bytes in UTF-8: 300 of them pass whole, and a cut never splits one.
    EXPECT_EQ(excerpt(times("\xC8\x9B", 300)), times("\xC8\x9B", 300));
    EXPECT_EQ(excerpt(times("\xC8\x9B", 250000)), times("\xC8\x9B", 300) + "... (250000 caractere in total)");
    EXPECT_EQ(excerpt("a\xE2\x82\xAC" "b", 2), "a\xE2\x82\xAC... (3 caractere in total)");
}

} // namespace
