#include "sandbox/sandbox.h"

#include <csignal>
#include <strings.h>
#include <thread>

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <QGuiApplication>

#include "sandbox/anaf_answers.h"
#include "sandbox/bucharest_clock.h"
#include "sandbox/certificate_authority.h"
#include "sandbox/efactura_service.h"
#include "sandbox/etransport_service.h"
#include "sandbox/fault.h"
#include "sandbox/listener.h"
#include "sandbox/oauth_service.h"
#include "sandbox/realistic_state.h"
#include "sandbox/sandbox_error.h"
#include "sandbox/taxpayer_service.h"
#include "sandbox/time_service.h"

namespace tarvokin::sandbox {

namespace {

// QGuiApplication keeps references to these for its whole life.
int applicationArgc = 1;
char applicationName[] = "tarvokin-sandbox";
char *applicationArgv[] = {applicationName, nullptr};

std::optional<std::string> peerSerial(const httplib::Request &request)
{
    if (!request.ssl)
        return std::nullopt;
    X509Ptr peer(SSL_get1_peer_certificate(request.ssl));
    if (!peer)
        return std::nullopt;
    return CertificateAuthority::serialHex(peer.get());
}

RequestRecord recordOf(Role role, const httplib::Request &request)
{
    RequestRecord record;
    record.role = role;
    record.method = request.method;
    record.path = request.path;
    auto question = request.target.find('?');
    if (question != std::string::npos)
        record.rawQuery = request.target.substr(question + 1);
    for (const auto &[name, value] : request.headers)
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
            name != "LOCAL_PORT")
            record.headers.emplace_back(name, value);
    for (const auto &[name, value] : request.params)
        record.params.emplace_back(name, value);
    record.body = request.body;
    record.clientCertificateSerial = peerSerial(request);
    record.received = std::chrono::system_clock::now();
    return record;
}

std::string standardPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status " + std::to_string(status);
    }
}

// httplib writes the standard phrase of a status; an answer with its own status text, or one cut
// short, is written straight onto the TLS connection instead: the head (with the whole body's
// length) and the first `bodyBytes` of the body. The connection is then closed for writing so
// that httplib's own answer goes nowhere.
void deliverRaw(const Answer &answer, const httplib::Request &request, std::size_t bodyBytes)
{
    SSL *ssl = const_cast<SSL *>(request.ssl);
    std::string phrase = answer.statusText.empty() ? standardPhrase(answer.status) : answer.statusText;
    std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " + phrase + "\r\n";
    bool namesType = false;
    for (const auto &[name, value] : answer.headers) {
        head += name + ": " + value + "\r\n";
        namesType = namesType || strcasecmp(name.c_str(), "Content-Type") == 0;
    }
    if (!namesType && !answer.contentType.empty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    std::string whole = head + answer.body.substr(0, bodyBytes);
    std::size_t written = 0;
    while (written < whole.size()) {
        int chunk = SSL_write(ssl, whole.data() + written, static_cast<int>(whole.size() - written));
        if (chunk <= 0)
            break;
        written += static_cast<std::size_t>(chunk);
    }
    ::shutdown(SSL_get_fd(ssl), SHUT_WR);
}

void deliver(const Answer &answer, const httplib::Request &request, httplib::Response &response)
{
    if (answer.delay.count() > 0)
        std::this_thread::sleep_for(answer.delay);
    if (answer.dropConnection) {
        if (request.ssl) {
            // Shutting the socket makes httplib's own write fail, so nothing reaches the client.
            ::shutdown(SSL_get_fd(request.ssl), SHUT_RDWR);
        } else {
            // Plain http: the headers go out, then the body provider gives up and the
            // connection closes short of the promised length.
            response.set_content_provider(
                1024, "text/plain",
                [](std::size_t, std::size_t, httplib::DataSink &) { return false; });
        }
        return;
    }
    if (answer.cutMidBody && request.ssl) {
        deliverRaw(answer, request, answer.body.size() / 2);
        return;
    }
    if (answer.cutMidBody) {
        // Plain http: the head promises the whole body, half of it goes out, then the provider
        // gives up and the connection closes.
        std::string half = answer.body.substr(0, answer.body.size() / 2);
        response.status = answer.status;
        response.set_content_provider(
            answer.body.size(), answer.contentType.empty() ? "text/plain" : answer.contentType,
            [half](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                if (offset >= half.size())
                    return false;
                sink.write(half.data() + offset, half.size() - offset);
                return true;
            });
        return;
    }
    if (!answer.statusText.empty() && request.ssl) {
        deliverRaw(answer, request, answer.body.size());
        return;
    }
    response.status = answer.status;
    bool namesType = false;
    for (const auto &[name, value] : answer.headers) {
        response.set_header(name, value);
        namesType = namesType || strcasecmp(name.c_str(), "Content-Type") == 0;
    }
    if (!answer.contentType.empty() && !namesType)
        response.set_content(answer.body, answer.contentType);
    else
        response.body = answer.body;
}

} // namespace

Sandbox::Sandbox(Options options)
    : options_(std::move(options)), identities_(options_.companyCif),
      limiter_(options_.callsPerMinute, options_.minute), mode_(options_.mode),
      slowAnswerDelay_(options_.slowAnswerDelay)
{
    if (options_.stateFolder.empty())
        throw SandboxError("the sandbox needs a state folder");
    if (options_.minute.count() <= 0)
        throw SandboxError("the rate limit's minute must last longer than 0 ms");
    if (options_.downloadLatency.count() < 0)
        throw SandboxError("the download latency cannot be negative");
}

Sandbox::~Sandbox()
{
    stop();
}

void Sandbox::start()
{
    if (running())
        return;
    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QGuiApplication>(applicationArgc, applicationArgv);
    }
    pki_ = std::make_unique<Pki>(options_.stateFolder);
    state_ = std::make_unique<RealisticState>(options_);
    efactura_ = std::make_unique<EfacturaService>(*state_, options_);
    etransport_ = std::make_unique<EtransportService>(*state_);
    oauth_ = std::make_unique<OauthService>(*state_);
    taxpayer_ = std::make_unique<TaxpayerService>(options_.companyCif);
    try {
        for (Role role : allRoles) {
            auto port = options_.ports.find(role);
            listeners_[role] = std::make_unique<Listener>(
                role, *pki_, options_.host, port == options_.ports.end() ? 0 : port->second,
                options_.tcpNoDelay,
                [this, role](const httplib::Request &request, httplib::Response &response) {
                    serve(role, request, response);
                });
        }
    } catch (...) {
        stop();
        throw;
    }
    // The callback receiver, by its address and by the name its certificate also carries.
    const std::string port = std::to_string(this->port(Role::Callback));
    oauth_->setRegisteredCallbacks(
        {baseUrl(Role::Callback) + OauthService::callbackPath,
         "https://localhost:" + port + OauthService::callbackPath});
}

void Sandbox::stop()
{
    for (auto &[role, listener] : listeners_)
        listener->stop();
    listeners_.clear();
}

std::string Sandbox::baseUrl(Role role) const
{
    auto found = listeners_.find(role);
    if (found == listeners_.end())
        throw SandboxError("the sandbox is not serving " + roleName(role));
    return found->second->baseUrl();
}

int Sandbox::port(Role role) const
{
    auto found = listeners_.find(role);
    if (found == listeners_.end())
        throw SandboxError("the sandbox is not serving " + roleName(role));
    return found->second->port();
}

std::filesystem::path Sandbox::caFile() const
{
    return options_.stateFolder / "ca.crt";
}

void Sandbox::setMode(Mode mode)
{
    mode_ = mode;
}

void Sandbox::setCallsPerMinute(int calls)
{
    limiter_.setLimit(calls);
}

void Sandbox::setSlowAnswerDelay(std::chrono::milliseconds delay)
{
    slowAnswerDelay_ = delay;
}

void Sandbox::serve(Role role, const httplib::Request &request, httplib::Response &response)
{
    Answer reply;
    try {
        RequestRecord record = recordOf(role, request);
        script_.record(record);
        std::optional<Answer> scripted = script_.take(role, record.method, record.path);
        std::optional<Fault> fault = scripted ? scripted->fault : script_.standingFault(role);
        if (scripted && !scripted->fault)
            reply = std::move(*scripted);
        else if (fault && !altersDelivery(*fault))
            reply = faultAnswer(*fault, record.path);
        else if (mode_ == Mode::Scripted)
            reply = Answer::text(404, "Tarvokin sandbox: no scripted answer for " + record.method +
                                          " " + record.path + " on " + roleName(role));
        else
            reply = answer(role, record);
        if (fault == Fault::Slow)
            reply.delay = slowAnswerDelay_.load();
        reply.cutMidBody = reply.cutMidBody || fault == Fault::DroppedMidBody;
    } catch (const std::exception &error) {
        reply = AnafAnswers::serverError(error.what());
    }
    deliver(reply, request, response);
}

Answer Sandbox::answer(Role role, const RequestRecord &record)
{
    const std::int64_t now = BucharestClock::unixMillis(BucharestClock::now());
    std::optional<Answer> reply;
    switch (role) {
    case Role::Api:
    case Role::ApiCert:
    case Role::Etransport: {
        // The e-Transport host takes a client certificate of the qualified authority (its
        // listener refuses any other) or, without one, a token.
        Role credential = role != Role::Etransport ? role
                          : record.clientCertificateSerial ? Role::ApiCert
                                                           : Role::Api;
        auto who = caller(credential, record, now);
        if (auto *refusal = std::get_if<Answer>(&who))
            return std::move(*refusal);
        if (auto wait = limiter_.admitOrWait())
            return AnafAnswers::tooManyRequests(*wait);
        const Caller &person = std::get<Caller>(who);
        const EtransportService::Rights rights = [&person](const std::string &cif) {
            return person.mayActFor(cif);
        };
        if (role == Role::Etransport) {
            reply = etransport_->handle(record, rights);
            break;
        }
        reply = efactura_->handle(record, &person);
        if (!reply)
            reply = etransport_->handle(record, rights);
        if (!reply)
            reply = oauth_->hello(record);
        break;
    }
    case Role::Public:
        reply = efactura_->handle(record, nullptr);
        break;
    case Role::Oauth:
        reply = oauth_->authorizationServer(record);
        break;
    case Role::Callback:
        reply = oauth_->callbackReceiver(record);
        break;
    case Role::Time:
        reply = TimeService::primary(record);
        break;
    case Role::WorldTime:
        reply = TimeService::secondary(record);
        break;
    case Role::Taxpayer:
        reply = taxpayer_->handle(record);
        break;
    }
    return reply ? std::move(*reply) : AnafAnswers::notFound(record.path);
}

std::variant<Caller, Answer> Sandbox::caller(Role role, const RequestRecord &record,
                                             std::int64_t nowMillis) const
{
    if (role == Role::ApiCert) {
        // The listener has already refused certificates of any other authority.
        auto person = identities_.byCertificate(record.clientCertificateSerial.value_or(""));
        if (!person)
            return AnafAnswers::forbidden();
        return *person;
    }
    auto token = record.bearerToken();
    if (!token)
        return AnafAnswers::unauthorized(false);
    auto client = state_->clientOfAccessToken(*token, nowMillis);
    if (!client)
        return AnafAnswers::unauthorized(true);
    auto person = identities_.byClient(*client);
    if (!person)
        return AnafAnswers::forbidden();
    return *person;
}

} // namespace tarvokin::sandbox
