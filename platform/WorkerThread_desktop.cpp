#include "platform/WorkerThread.h"

#include <QEventLoop>
#include <QObject>
#include <exception>
#include <system_error>
#include <thread>

void RunOnWorkerThread(const std::function<void()>& work) {
    QEventLoop loop;
    QObject here;  // on the calling thread, which the work's end is reported to
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                &here, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        work();  // the system gives no thread: the work runs here, as it would without one
        return;
    }
    // A request that an assistive technology sends through its socket could start a handler in
    // the middle of this one, so sockets wait with the input.
    loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}
