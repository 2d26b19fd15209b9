#pragma once
// Where the ANAF client sends its requests and how it secures them, from the configuration:
//
//   [anaf]          api, public, etransport, oauth: base addresses (scheme and host) of the
//                   authenticated ANAF API, the public web services, the public e-Transport host
//                   and the OAuth2 authorization server; time, worldtime: base addresses of the
//                   primary and secondary time services; taxpayer: the whole address of the
//                   taxpayer-information service
//   [tls]           ca_file: PEM file of the authorities to trust (default: the system's)
//   [folders]       roaming, common: where the viewed XML and PDF files are written
//   [certificates]  folder: the operator's client certificates (default: Tarvokin/certificates
//                   in the roaming application-data folder); password: of its PKCS#12 files
//
// No address has a default: an operation that needs a missing one fails with a ConfigError
// naming the key.

#include "platform/net/tls_settings.h"
#include "platform/os/config.h"
#include "platform/os/folders.h"

#include <string>

struct AnafSettings {
    enum class Host { Api, Public, Etransport, Oauth, Time, WorldTime };

    std::string api;
    std::string publicServices;
    std::string etransport;
    std::string oauth;
    std::string time;
    std::string worldTime;
    std::string taxpayer;
    tarvokin::net::TlsSettings tls;
    tarvokin::os::FolderSettings folders;

    static AnafSettings fromConfig(const tarvokin::os::Config &config);

    // The base address of `host`, without a trailing "/"; throws tarvokin::os::ConfigError when
    // it is not configured.
    std::string address(Host host) const;
};
