// The message lists read apart from any table: answers nested beyond any real one are refused
// instead of exhausting the stack when their messages are written back as text.
#include "anaf/anaf_error.h"
#include "anaf/etransport_answer.h"
#include "anaf/spv_message_page.h"

#include <gtest/gtest.h>

namespace {

std::string nested(const std::string &before, int depth, const std::string &after)
{
    return before + std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']') +
           after;
}

template <class Read>
std::string failure(Read read)
{
    try {
        read();
    } catch (const AnafError &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(MessageLists, answer_nested_beyond_the_bound_is_refused_whole)
{
    const std::string deepETransp = nested(R"({"mesaje":[{"x":)", 100000, "}]}");
    EXPECT_EQ(failure([&] { etransport_answer::listedMessages(deepETransp, "ListaMesajeToDs_eTransp"); }),
              "(ListaMesajeToDs_eTransp) Eroare la parsare Json");
    const std::string deepSpv = nested(R"({"eroare":)", 100000, "}");
    EXPECT_EQ(failure([&] { spv_message_page::readPage(deepSpv, "Toate"); }),
              "(ListaMesajeToDs) Lista de mesaje nu este un obiect JSON");
}

TEST(MessageLists, answer_nested_within_the_bound_is_read)
{
    const std::string list = nested(R"({"mesaje":[{"x":)", 200, "}]}");
    const std::vector<std::string> messages = etransport_answer::listedMessages(list, "ListaMesajeToDs_eTransp");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], nested(R"({"x":)", 200, "}"));
}
