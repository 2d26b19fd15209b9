// The baseline of the state-query benchmarks: one libcurl handle, its options set once, asking
// the sandbox for the state of an upload index with the demo token.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tarvokin::bench {

class BareStateQuery {
public:
    BareStateQuery(const std::string &apiAddress, const std::string &caFile, const std::string &index)
        : url_(apiAddress + "/prod/FCTEL/rest/stareMesaj?id_incarcare=" + index)
    {
        curl_easy_setopt(curl_.get(), CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers_.get());
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &body_);
    }

    void operator()()
    {
        body_.clear();
        CURLcode code = curl_easy_perform(curl_.get());
        if (code != CURLE_OK || body_.find("stareMesajFactura") == std::string::npos)
            throw std::runtime_error(std::string("the bare query failed: ") + curl_easy_strerror(code));
        long opened = 0;
        curl_easy_getinfo(curl_.get(), CURLINFO_NUM_CONNECTS, &opened);
        connections_ += opened;
    }

    // TCP connections opened so far.
    long connections() const { return connections_; }

private:
    static size_t collect(char *data, size_t size, size_t count, void *target)
    {
        static_cast<std::string *>(target)->append(data, size * count);
        return size * count;
    }

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_{curl_easy_init(), &curl_easy_cleanup};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers_{
        curl_slist_append(nullptr, "Authorization: Bearer tvk-demo-at-ana"), &curl_slist_free_all};
    std::string url_;
    std::string body_;
    long connections_ = 0;
};

} // namespace tarvokin::bench
