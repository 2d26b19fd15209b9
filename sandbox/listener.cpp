#include "sandbox/listener.h"

#include <openssl/ssl.h>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

// Large enough for the size refusals the services answer themselves (10 MB upload, 5 MB
// validation); beyond it httplib refuses with 413.
constexpr std::size_t payloadLimit = 64 * 1024 * 1024;
constexpr std::size_t apiWorkers = 32;

std::unique_ptr<httplib::Server> makeServer(Role role, const Pki &pki)
{
    if (!usesTls(role))
        return std::make_unique<httplib::Server>();
    X509 *certificate = pki.serverCertificate();
    EVP_PKEY *key = pki.serverKey();
    bool asksCertificate = role == Role::ApiCert || role == Role::Oauth || role == Role::Etransport;
    X509 *qualified = asksCertificate ? pki.qualifiedAuthority() : nullptr;
    int verify = role == Role::ApiCert ? SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT
                                       : SSL_VERIFY_PEER;
    auto server = std::make_unique<httplib::SSLServer>([=](SSL_CTX &context) {
        SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION);
        if (SSL_CTX_use_certificate(&context, certificate) != 1 ||
            SSL_CTX_use_PrivateKey(&context, key) != 1)
            return false;
        if (qualified) {
            X509_STORE *store = X509_STORE_new();
            X509_STORE_add_cert(store, qualified);
            SSL_CTX_set_cert_store(&context, store); // the context owns the store now
            STACK_OF(X509_NAME) *names = sk_X509_NAME_new_null();
            sk_X509_NAME_push(names, X509_NAME_dup(X509_get_subject_name(qualified)));
            SSL_CTX_set_client_CA_list(&context, names); // owns the names now
            SSL_CTX_set_verify(&context, verify, nullptr);
        }
        return true;
    });
    if (!server->is_valid())
        throw SandboxError("cannot set up TLS for the " + roleName(role) + " listener");
    return server;
}

} // namespace

Listener::Listener(Role role, const Pki &pki, const std::string &host, int port, bool noDelay,
                   Handler handler)
    : role_(role), host_(host), server_(makeServer(role, pki))
{
    // Set on the listening socket; accepted connections inherit it.
    server_->set_tcp_nodelay(noDelay);
    server_->set_payload_max_length(payloadLimit);
    // A kept connection serves at most 1,000 requests, as nginx's default has it.
    server_->set_keep_alive_max_count(1000);
    // A kept connection holds one worker while it lives, and a download waits out its latency
    // in one: ANAF's roles get enough workers for several clients at once.
    if (role == Role::Api || role == Role::ApiCert)
        server_->new_task_queue = [] { return new httplib::ThreadPool(apiWorkers); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->Patch(".*", handler);

    if (port == 0)
        port_ = server_->bind_to_any_port(host_);
    else if (server_->bind_to_port(host_, port))
        port_ = port;
    if (port_ <= 0)
        throw SandboxError("cannot listen for " + roleName(role) + " on " + host_ + ":" +
                           std::to_string(port));
    // The socket already listens; connections made before the loop runs wait in its backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only takes effect once the loop runs, so wait for it.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

Listener::~Listener()
{
    stop();
}

void Listener::stop()
{
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

std::string Listener::baseUrl() const
{
    return std::string(usesTls(role_) ? "https" : "http") + "://" + host_ + ":" +
           std::to_string(port_);
}

} // namespace tarvokin::sandbox
