// The taxpayer-information query of the ANAF client.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "anaf/u_dmProcAnaf.h"
#include "common/text.h"

#include <algorithm>

using namespace tarvokin;

namespace {

bool digitsOnly(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

void TfProcAnaf::GetInfAnaf(const std::string &pCui, Date pDataDoc, int &statusCode, std::string &statusText,
                            std::string &content)
{
    statusText.clear();
    content.clear();
    if (characterCount(pCui) > 10)
        throw AnafError("cod fiscal mai mare de 10 cifre " + pCui);
    // The code goes into the body as a bare JSON number, so it may hold nothing but digits.
    if (pCui.empty() || !digitsOnly(pCui))
        throw AnafError("cod fiscal invalid \"" + pCui + "\": se accepta doar cifre, intre 1 si 10");

    const std::string body = "[{\"cui\":" + pCui + ", \"data\":\"" + toIsoDate(pDataDoc) + "\"}]";
    NetHTTPClient1.setContentType("application/json");
    const net::NetHttpResponse answer = NetHTTPRequest1.post(dataModule().glUrlAnafContribuabili, body);
    statusCode = answer.statusCode();
    statusText = answer.statusText();
    content = answer.contentAsString();
}

void TfProcAnaf::GetInfDocAnaf(const std::string &, Date, int &, std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
}
