#include "sandbox/taxpayer_service.h"

#include <nlohmann/json.hpp>

#include "sandbox/anaf_answers.h"
#include "sandbox/romanian_cif.h"

namespace tarvokin::sandbox {

namespace {

// ANAF's v9 answer keeps its members in the order its documentation shows.
using json = nlohmann::ordered_json;

const char *const servicePath = "/api/PlatitorTvaRest/v9/tva";

Answer jsonAnswer(int status, const json &body)
{
    return Answer::text(status, body.dump(), "application/json");
}

Answer refused(const std::string &message)
{
    return jsonAnswer(400, {{"cod", 400}, {"message", message}});
}

bool isoDate(const std::string &text)
{
    return text.size() == 10 && text[4] == '-' && text[7] == '-' &&
           AnafAnswers::isWholeNumber(text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2));
}

// The registered office's keys start with "s", the fiscal domicile's with "d".
json address(char prefix, const std::string &street, const std::string &city,
             const std::string &county)
{
    auto key = [prefix](const char *name) { return std::string(1, prefix) + name; };
    return {{key("denumire_Strada"), street}, {key("numar_Strada"), "1"},
            {key("denumire_Localitate"), city}, {key("cod_Localitate"), "1"},
            {key("denumire_Judet"), county}, {key("cod_Judet"), "12"},
            {key("cod_JudetAuto"), "CJ"},     {key("tara"), ""},
            {key("detalii_Adresa"), ""},      {key("cod_Postal"), "400000"}};
}

json found(long long cui, const std::string &date, bool company)
{
    std::string name = company ? "TARVOKIN DEMO SRL" : "CONTRIBUABIL " + std::to_string(cui) + " SRL";
    std::string street = company ? "Str. Fabricii" : "Str. Principala";
    return {{"date_generale",
             {{"cui", cui},
              {"data", date},
              {"denumire", name},
              {"adresa", "JUD. CLUJ, MUN. CLUJ-NAPOCA, " + street + ", NR.1"},
              {"nrRegCom", company ? "J12/1234/2010" : "J12/100/2015"},
              {"telefon", ""},
              {"fax", ""},
              {"codPostal", "400000"},
              {"act", ""},
              {"stare_inregistrare", "INREGISTRAT din data 12.03.2010"},
              {"data_inregistrare", "2010-03-12"},
              {"cod_CAEN", "0111"},
              {"iban", ""},
              {"statusRO_e_Factura", true},
              {"data_inreg_Reg_RO_e_Factura", "2022-01-01"},
              {"organFiscalCompetent", "Administraţia Judeţeană a Finanţelor Publice Cluj"},
              {"forma_de_proprietate", "PROPR.PRIVATA-CAPITAL PRIVAT AUTOHTON"},
              {"forma_organizare", "PERSOANA JURIDICA"},
              {"forma_juridica", "SOCIETATE COMERCIALĂ CU RĂSPUNDERE LIMITATĂ"}}},
            {"inregistrare_scop_Tva",
             {{"scpTVA", true},
              {"perioade_TVA",
               json::array({{{"data_inceput_ScpTVA", "2010-04-01"},
                             {"data_sfarsit_ScpTVA", ""},
                             {"data_anul_imp_ScpTVA", ""},
                             {"mesaj_ScpTVA", ""}}})}}},
            {"inregistrare_RTVAI",
             {{"dataInceputTvaInc", ""}, {"dataSfarsitTvaInc", ""}, {"dataActualizareTvaInc", ""},
              {"dataPublicareTvaInc", ""}, {"tipActTvaInc", ""}, {"statusTvaIncasare", false}}},
            {"stare_inactiv",
             {{"dataInactivare", ""}, {"dataReactivare", ""}, {"dataPublicare", ""},
              {"dataRadiere", ""}, {"statusInactivi", false}}},
            {"inregistrare_SplitTVA",
             {{"dataInceputSplitTVA", ""}, {"dataAnulareSplitTVA", ""}, {"statusSplitTVA", false}}},
            {"adresa_sediu_social", address('s', street, "Mun. Cluj-Napoca", "CLUJ")},
            {"adresa_domiciliu_fiscal", address('d', street, "Mun. Cluj-Napoca", "CLUJ")}};
}

} // namespace

std::optional<Answer> TaxpayerService::handle(const RequestRecord &request) const
{
    if (request.method != "POST" || request.path != servicePath)
        return std::nullopt;
    json query = json::parse(request.body, nullptr, false);
    if (query.is_discarded() || !query.is_array())
        return refused("Lista de interogare trebuie sa fie un vector JSON de obiecte {cui, data}");
    if (query.size() > 100)
        return refused("Numarul maxim de CUI-uri dintr-o interogare este 100");
    json foundList = json::array();
    json notFound = json::array();
    for (const auto &item : query) {
        if (!item.is_object() || !item.contains("cui") || !item.contains("data"))
            return refused("Fiecare element trebuie sa contina cui si data");
        const json &cui = item["cui"];
        std::string digits = cui.is_number_unsigned() || cui.is_number_integer()
                                 ? std::to_string(cui.get<long long>())
                                 : cui.is_string() ? cui.get<std::string>() : std::string();
        std::string date = item["data"].is_string() ? item["data"].get<std::string>() : "";
        if (!AnafAnswers::isWholeNumber(digits))
            return refused("CUI invalid: " + cui.dump());
        if (!isoDate(date))
            return refused("Data " + item["data"].dump() + " nu are formatul AAAA-LL-ZZ");
        long long number = std::stoll(digits);
        if (RomanianCif::valid(std::to_string(number)))
            foundList.push_back(found(number, date, std::to_string(number) == companyCif_));
        else
            notFound.push_back(number);
    }
    return jsonAnswer(200, {{"cod", 200},
                              {"message", "SUCCESS"},
                              {"found", foundList},
                              {"notFound", notFound}});
}

} // namespace tarvokin::sandbox
