#pragma once
// Reading one page of SPV's message list (JSON), apart from the table it fills.

#include <array>
#include <string>
#include <vector>

namespace spv_message_page {

// The members each listed message must carry, in the order of a row's values.
inline constexpr std::array<const char *, 6> members = {"data_creare", "cif", "id_solicitare", "detalii", "tip", "id"};

using Row = std::array<std::string, members.size()>;

// The page's messages that `pClientFurn` takes ("Toate" every one, "Furn" those of type
// "FACTURA PRIMITA", "Client" the others, anything else none), each as the texts of its members
// (a string as it stands, a number as written). Every message is checked, taken or not: throws
// AnafError for a page that is not a JSON object (or lies outside anaf_json's bounds), carries
// "eroare" or an error in "Errors", has no "mesaje" list, or has a message without one of the
// members as text.
std::vector<Row> readPage(const std::string &page, const std::string &pClientFurn);

} // namespace spv_message_page
