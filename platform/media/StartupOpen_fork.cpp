// The start-up's helper on Linux: a process forked before Qt starts, while the program has no
// other thread, talking to the program over a socket pair: the program sends the path, the
// helper answers with the open's answer and why the decoder did not load, if it did not.
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/media/DecoderLibrary.h"
#include "platform/media/StartupOpen.h"

namespace {

// How long the program waits for the helper's answer before it opens the video itself: the
// same as for an open of its own.
constexpr int kAnswerTimeoutMs = 15000;

pid_t helper = -1;
int channel = -1;  // the program's end of the socket pair

bool SendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A helper that has gone is no signal that ends the program, only an answer it lacks.
        const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReceiveAll(int fd, void* data, std::size_t size, int timeoutMs) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        pollfd ready{fd, POLLIN, 0};
        if (timeoutMs >= 0 && poll(&ready, 1, timeoutMs) <= 0) return false;
        const ssize_t n = recv(fd, bytes, size, 0);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    const std::uint32_t size = static_cast<std::uint32_t>(text.size());
    return SendAll(fd, &size, sizeof size) && SendAll(fd, text.data(), text.size());
}

bool ReceiveText(int fd, std::string& text, int timeoutMs) {
    std::uint32_t size = 0;
    if (!ReceiveAll(fd, &size, sizeof size, timeoutMs) || size > (1u << 20)) return false;
    text.resize(size);
    return ReceiveAll(fd, text.data(), size, timeoutMs);
}

// The helper: the module loads at once, the path comes when the program's window opens its
// video, and the answer goes back. It ends without running the program's exit code.
[[noreturn]] void Serve(int fd) {
    DecoderLibrary::Preload(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    std::string path;
    if (!ReceiveText(fd, path, -1)) _exit(0);  // the program ended, or opened nothing
    const std::atomic<bool> stop{false};
    std::unique_ptr<MediaFile> file;
    std::unique_ptr<VideoDecoder> decoder;
    std::string noDecoder;
    const auto answer = static_cast<std::uint32_t>(
        OpenVideo(QFile::decodeName(QByteArray::fromStdString(path)), stop, file, decoder, noDecoder));
    SendAll(fd, &answer, sizeof answer) && SendText(fd, noDecoder);
    _exit(0);
}

void EndHelper() {
    if (channel >= 0) close(channel);
    channel = -1;
    if (helper > 0) waitpid(helper, nullptr, 0);
    helper = -1;
}

}  // namespace

bool StartupOpen::Begin() {
    // Only a program that starts: a test's process has Qt's threads running, and a child of a
    // process with threads may not load libraries.
    if (QCoreApplication::instance() != nullptr || helper > 0) return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    std::fflush(nullptr);  // what is buffered is written once, not once more by the helper
    const pid_t pid = fork();
    if (pid < 0) {
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        close(pair[0]);
        Serve(pair[1]);
    }
    close(pair[1]);
    helper = pid;
    channel = pair[0];
    return true;
}

bool StartupOpen::Ask(const QString& path, const std::function<void(std::optional<Verdict>)>& answered) {
    if (channel < 0) return false;
    if (!SendText(channel, QFile::encodeName(path).toStdString())) {
        kill(helper, SIGKILL);
        EndHelper();
        return false;
    }
    // The answer is read once it is there, from the event loop that the open waits in, as it
    // would wait for a stream's answer.
    auto* ready = new QSocketNotifier(channel, QSocketNotifier::Read);
    QObject::connect(ready, &QSocketNotifier::activated, [ready, answered] {
        ready->setEnabled(false);
        ready->deleteLater();
        std::uint32_t answer = 0;
        Verdict verdict{StreamRelay::Answer::None, {}};
        const bool complete = ReceiveAll(channel, &answer, sizeof answer, kAnswerTimeoutMs) &&
                              ReceiveText(channel, verdict.noDecoder, kAnswerTimeoutMs);
        if (!complete) kill(helper, SIGKILL);
        EndHelper();
        verdict.answer = static_cast<StreamRelay::Answer>(answer);
        answered(complete ? std::optional<Verdict>(verdict) : std::nullopt);
    });
    return true;
}
