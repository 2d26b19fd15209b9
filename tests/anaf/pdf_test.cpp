// Transformare_xml_eFact_pdfApi and Transformare_xml_eFact_pdf: the request by document type, the
// verdict on ANAF's answer, and the PDF file in the common folder, against the sandbox.
#include "efactura_fixture.h"

#include "platform/net/http_status_error.h"
#include "platform/os/files.h"

#include <fstream>
#include <iterator>

using namespace anaf_test;

namespace {

using Conversion = void (TfProcAnaf::*)(const std::string &, const std::string &, const std::string &, std::string &);

struct Variant {
    const char *name;
    Role role;
    Conversion operation;
    const char *suffix; // after the standard segment
};

const Variant variants[] = {
    {"Transformare_xml_eFact_pdfApi", Role::Api, &TfProcAnaf::Transformare_xml_eFact_pdfApi, ""},
    {"Transformare_xml_eFact_pdf", Role::Public, &TfProcAnaf::Transformare_xml_eFact_pdf, "/DA"},
};

// Bytes that no text decoding keeps: a NUL, a lone high byte, a CR LF.
constexpr char pdfLiteral[] = "%PDF-1.4\n\0\xFF\xFE\r\nbody\n%%EOF";
const std::string pdfBytes(pdfLiteral, sizeof pdfLiteral - 1);

std::string fileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> namesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    if (std::filesystem::exists(folder))
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class PdfTest : public EfacturaTest {
protected:
    // Not created: the conversion creates its folder.
    const std::filesystem::path common = certificates.parent_path() / (certificates.filename().string() + "-common");
    TfProcAnaf pdf{dmCon, withCommonFolder()};
    std::string pFisier = "old";

    PdfTest() { pdf.setDataModule(dm); }
    void SetUp() override
    {
        EfacturaTest::SetUp();
        std::filesystem::remove_all(common);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(common);
        EfacturaTest::TearDown();
    }

    AnafSettings withCommonFolder() const
    {
        AnafSettings s = settings();
        s.folders.common = common.string();
        return s;
    }

    static std::string pathOf(const Variant &v, const std::string &standard)
    {
        return "/prod/FCTEL/rest/transformare/" + standard + v.suffix;
    }

    void convert(const Variant &v, const std::string &xml, const std::string &index, const std::string &type)
    {
        (pdf.*v.operation)(xml, index, type, pFisier);
    }

    // Converts expecting a refusal; its message.
    std::string refusal(const Variant &v, const std::string &index, const std::string &type = "Invoice")
    {
        try {
            convert(v, "<Invoice/>", index, type);
        } catch (const std::exception &e) {
            return e.what();
        }
        ADD_FAILURE() << v.name << ": no exception for " << index;
        return {};
    }
};

TEST_F(PdfTest, the_standard_follows_the_document_type_exactly_and_the_xml_goes_as_text_plain)
{
    struct Case {
        const char *type, *standard;
    } cases[] = {{"Invoice", "FACT1"}, {"CreditNote", "FCN"}, {"invoice", ""}, {"", ""}};
    const std::string xml = "<Invoice>\xC8\x98tiin\xC8\x9B\xC4\x83 & co</Invoice>";
    for (const Variant &v : variants) {
        for (const Case &c : cases) {
            box.script().clear();
            box.script().enqueue(v.role, "POST", pathOf(v, c.standard), Answer::text(200, pdfBytes, "application/pdf"));
            convert(v, xml, "5001", c.type);
            const auto requests = box.script().requests(v.role);
            ASSERT_EQ(requests.size(), 1u) << v.name << " " << c.type;
            EXPECT_EQ(requests[0].path, pathOf(v, c.standard)) << v.name << " " << c.type;
            EXPECT_EQ(requests[0].body, xml);
            EXPECT_EQ(requests[0].header("Content-Type").value_or(""), "text/plain");
            EXPECT_EQ(requests[0].rawQuery, "");
            if (v.role == Role::Api)
                EXPECT_EQ(requests[0].header("Authorization").value_or(""), "Bearer tvk-demo-at-ana");
            else
                EXPECT_FALSE(requests[0].header("Authorization")) << v.name;
        }
    }
}

TEST_F(PdfTest, the_public_conversion_sends_no_token_that_an_earlier_operation_left_on_its_request)
{
    pdf.RESTRequest1.addParameter("Authorization", "Bearer tvk-demo-at-ana", net::RestParameter::Kind::Header);
    pdf.RESTRequest1.addParameter("leftover", "1");
    box.script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/transformare/FACT1/DA",
                         Answer::text(200, pdfBytes, "application/pdf"));
    convert(variants[1], "<Invoice/>", "5001", "Invoice");
    const auto requests = box.script().requests(Role::Public);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_EQ(requests[0].rawQuery, "");
}

TEST_F(PdfTest, a_pdf_answer_is_written_byte_for_byte_and_a_second_one_replaces_it)
{
    for (const Variant &v : variants) {
        std::filesystem::remove_all(common);
        box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"),
                             Answer::text(200, pdfBytes, "application/pdf; charset=ISO-8859-2"));
        convert(v, "<Invoice/>", "DA 12", "Invoice");
        EXPECT_EQ(pFisier, (common / "DA 12.pdf").string()) << v.name;
        EXPECT_EQ(fileBytes(pFisier), pdfBytes) << v.name;

        box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), Answer::text(200, "%PDF-second", "application/pdf"));
        convert(v, "<Invoice/>", "DA 12", "Invoice");
        EXPECT_EQ(fileBytes(common / "DA 12.pdf"), "%PDF-second") << v.name;
        EXPECT_EQ(namesIn(common), std::vector<std::string>{"DA 12.pdf"}) << v.name;
    }
}

TEST_F(PdfTest, a_status_other_than_200_raises_with_the_body_and_writes_nothing)
{
    for (const Variant &v : variants) {
        Answer missing = Answer::text(404, "{\"eroare\":\"nu exista\"}", "application/json");
        box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), missing);
        EXPECT_EQ(refusal(v, "5001"), "(" + std::string(v.name) +
                                          ") EROARE - XML-ul nu s-a putut transforma in PDF. StatusCode =  404, "
                                          "content = {\"eroare\":\"nu exista\"}");
        EXPECT_EQ(pFisier, "");

        Answer busy = Answer::text(503, "busy");
        busy.statusText = "Server Busy";
        box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), busy);
        pFisier = "old";
        try {
            convert(v, "<Invoice/>", "5001", "Invoice");
            ADD_FAILURE() << v.name << ": no exception for 503";
        } catch (const net::HttpStatusError &e) {
            EXPECT_STREQ(e.what(), "HTTP/1.1 503 Server Busy") << v.name;
        }
        EXPECT_EQ(pFisier, "");
    }
    EXPECT_TRUE(namesIn(common).empty());
}

TEST_F(PdfTest, a_200_that_is_not_a_pdf_raises_the_content_text_and_writes_nothing)
{
    const char *types[] = {"application/json", "Application/PDF", "text/plain"};
    for (const Variant &v : variants) {
        for (const char *type : types) {
            box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), Answer::text(200, "{\"stare\":\"nok\"}", type));
            EXPECT_EQ(refusal(v, "5001"), "(" + std::string(v.name) + ") EROARE - content={\"stare\":\"nok\"}")
                << type;
            EXPECT_EQ(pFisier, "");
        }
    }
    EXPECT_TRUE(namesIn(common).empty());
}

TEST_F(PdfTest, an_index_that_could_leave_the_folder_names_a_safe_file_inside_it)
{
    struct Case {
        const char *index, *file;
    } cases[] = {{"DA/12", "DA_12.pdf"}, {"../5001", ".._5001.pdf"}, {"/tmp/x", "_tmp_x.pdf"},
                 {"a\\b", "a_b.pdf"},   {"..", "...pdf"},            {"A..1", "A..1.pdf"},
                 {"", ".pdf"},           {"r\nd", "r_d.pdf"}};
    for (const Variant &v : variants) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(v.name) + " " + c.index);
            std::filesystem::remove_all(common);
            box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), Answer::text(200, pdfBytes, "application/pdf"));
            convert(v, "<Invoice/>", c.index, "Invoice");
            EXPECT_EQ(pFisier, (common / c.file).string());
            EXPECT_EQ(namesIn(common), std::vector<std::string>{c.file});
            EXPECT_EQ(fileBytes(common / c.file), pdfBytes);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(common.parent_path() / "5001.pdf"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/x.pdf"));
}

TEST_F(PdfTest, an_answer_labelled_pdf_that_is_no_pdf_is_refused_and_no_file_is_written)
{
    const std::string bodies[] = {"{\"eroare\":\"Fisierul nu a putut fi transformat\"}",
                                  "<html><body>Serviciu indisponibil</body></html>", "", "%PDF"};
    for (const Variant &v : variants) {
        for (const std::string &body : bodies) {
            box.script().enqueue(v.role, "POST", pathOf(v, "FACT1"), Answer::text(200, body, "application/pdf"));
            EXPECT_EQ(refusal(v, "5001"), "(" + std::string(v.name) + ") EROARE - content=" + body);
            EXPECT_EQ(pFisier, "");
        }
    }
    EXPECT_TRUE(namesIn(common).empty());
}

TEST_F(PdfTest, the_api_conversion_of_a_user_without_an_efactura_client_sends_nothing)
{
    dmCon.glUser = "vlad";
    EXPECT_EQ(refusal(variants[0], "5001"),
              "Userul \"vlad\", nu are drepturi de acces la serviciul = \"eFact\" (tabela oauth2_client_serviciu_em)");
    EXPECT_TRUE(box.script().requests().empty());
    // The public one reads no token at all.
    box.script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/transformare/FACT1/DA",
                         Answer::text(200, pdfBytes, "application/pdf"));
    convert(variants[1], "<Invoice/>", "5001", "Invoice");
    EXPECT_EQ(fileBytes(pFisier), pdfBytes);
}

TEST_F(PdfTest, the_sandbox_renders_a_generated_invoice_as_a_real_pdf)
{
    box.setMode(sandbox::Mode::Realistic);
    const std::string xml = generated(dm.o_gen_xml_efactura_furn, doc("AF001004"));
    for (const Variant &v : variants) {
        std::filesystem::remove_all(common);
        convert(v, xml, "AF001004", "Invoice");
        const std::string bytes = fileBytes(common / "AF001004.pdf");
        EXPECT_EQ(bytes.substr(0, 5), "%PDF-") << v.name;
        EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << v.name;
    }
}

} // namespace
