#include "sandbox/realistic_state.h"

#include "sandbox/bucharest_clock.h"
#include "sandbox/realistic_state_internal.h"

namespace tarvokin::sandbox {

namespace {

std::string issuedOn(std::int64_t millis)
{
    const std::string compact = BucharestClock::compact(BucharestClock::fromUnixMillis(millis));
    return compact.substr(0, 4) + "-" + compact.substr(4, 2) + "-" + compact.substr(6, 2);
}

} // namespace

EfacturaUpload RealisticState::recordUpload(EfacturaUpload upload)
{
    std::lock_guard lock(mutex_);
    upload.index = nextUploadIndex_++;
    if (upload.verdict == "ok" && upload.standard != "RASP")
        for (const auto &earlier : uploads_)
            if (earlier.verdict == "ok" && earlier.environment == upload.environment &&
                earlier.standard != "RASP" && earlier.sellerCif == upload.sellerCif &&
                earlier.invoiceNumber == upload.invoiceNumber &&
                earlier.issueDate == upload.issueDate) {
                upload.verdict = "nok";
                upload.errors = {"Factura a mai fost transmisa anterior cu index=" +
                                 std::to_string(earlier.index) +
                                 " si data incarcare=" + issuedOn(earlier.uploadedMillis)};
                break;
            }
    if (upload.verdict == "ok" || upload.verdict == "nok")
        upload.messageId = nextMessageId_++;
    if (upload.verdict != "ok" || upload.partnerCif == upload.cif)
        upload.partnerCif.clear();
    if (!upload.partnerCif.empty())
        upload.partnerMessageId = nextMessageId_++;
    // Journalled first: a change that cannot be kept is not made.
    journal_.append(StateJournal::addChange("uploads", toJson(upload)));
    journal_.append(StateJournal::nextChange("next_upload_index", nextUploadIndex_));
    journal_.append(StateJournal::nextChange("next_message_id", nextMessageId_));
    uploads_.push_back(upload);
    compactIfDue();
    return upload;
}

std::optional<EfacturaUpload> RealisticState::upload(const std::string &environment,
                                                     std::uint64_t index) const
{
    std::lock_guard lock(mutex_);
    for (const auto &upload : uploads_)
        if (upload.index == index && upload.environment == environment)
            return upload;
    return std::nullopt;
}

bool RealisticState::processed(std::int64_t uploadedMillis, std::int64_t nowMillis) const
{
    return nowMillis >= uploadedMillis + processingDelay().count();
}

std::string RealisticState::stateOf(const EfacturaUpload &upload, std::int64_t nowMillis) const
{
    return processed(upload.uploadedMillis, nowMillis) ? upload.verdict : "in prelucrare";
}

} // namespace tarvokin::sandbox
