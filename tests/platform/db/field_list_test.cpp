#include "platform/db/field_list.h"

#include <gtest/gtest.h>

using namespace tarvokin::db;

TEST(FieldList, reads_names_kinds_and_flags_in_order)
{
    auto fields = parseFieldList(
        "data_doc: date, required; tip_doc, nr_doc: text(15), required; da_nu_bugetar: Boolean, read-only, required;"
        " val_mon: float; data_stare: date-time; cod_cci_num: long text, read-only; msg_zip: bytes; nr: integer");
    ASSERT_EQ(fields.size(), 9u);
    EXPECT_EQ(fields[0].name, "data_doc");
    EXPECT_EQ(fields[0].kind, FieldKind::Date);
    EXPECT_TRUE(fields[0].required);
    EXPECT_EQ(fields[2].name, "nr_doc");
    EXPECT_EQ(fields[2].kind, FieldKind::Text);
    EXPECT_EQ(fields[2].size, 15);
    EXPECT_TRUE(fields[2].required);
    EXPECT_TRUE(fields[3].readOnly && fields[3].required);
    EXPECT_EQ(fields[4].kind, FieldKind::Float);
    EXPECT_EQ(fields[5].kind, FieldKind::DateTime);
    EXPECT_EQ(fields[6].kind, FieldKind::LongText);
    EXPECT_FALSE(fields[6].required);
    EXPECT_EQ(fields[7].kind, FieldKind::Bytes);
    EXPECT_EQ(fields[8].kind, FieldKind::Integer);
}

TEST(FieldList, malformed_entries_are_refused)
{
    for (const char *list : {"a", "a: txt", "a: text(x)", "a: text()", "a: date, sometimes", ", b: date", "a: "})
        EXPECT_THROW(parseFieldList(list), std::invalid_argument) << list;
}
