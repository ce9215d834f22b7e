#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

// One way for every caller to hear how an asynchronous response ends.
//
// A response (a device response, a storage response) is settled in its own
// worker thread, possibly before the caller that got it has connected to its
// signals. A response sets its complete or error flag (the error text first)
// before it emits, so onResponseSettled connects the two handlers first and
// then looks at the flags once: whichever of the signal and the flags is seen
// first runs its handler, and exactly one of the two handlers runs, once.
//
// Handlers run in the thread of `context`, always through its event loop,
// never inside this call, also when the response had settled already. When
// `context` is destroyed first, nothing runs. The response class needs the
// signals complete() and error(QString), the getters isComplete() and
// isError(), and the message getter errorText() or errorMessage().
//
//     onResponseSettled(device->fileList(), this,
//         [=] { showFiles(response->fileNames()); response->deleteLater(); },
//         [=](const QString& message) { showError(message); response->deleteLater(); });

namespace responsesettle_detail {

template <typename R, typename = void>
struct HasErrorText : std::false_type { };
template <typename R>
struct HasErrorText<R, std::void_t<decltype(std::declval<const R&>().errorText())>>
    : std::true_type { };

template <typename R>
QString messageOf(const R& response)
{
    if constexpr (HasErrorText<R>::value)
        return response.errorText();
    else
        return response.errorMessage();
}

struct SettleState
{
    std::atomic_bool fired { false };
    QMetaObject::Connection onComplete;
    QMetaObject::Connection onError;
};

} // namespace responsesettle_detail

template <typename Response, typename CompleteHandler, typename ErrorHandler>
void onResponseSettled(Response* response, QObject* context, CompleteHandler&& onComplete,
    ErrorHandler&& onError)
{
    using State = responsesettle_detail::SettleState;
    if (!response || !context)
        return;

    auto state = std::make_shared<State>();
    auto completeHandler
        = std::make_shared<std::decay_t<CompleteHandler>>(std::forward<CompleteHandler>(onComplete));
    auto errorHandler
        = std::make_shared<std::decay_t<ErrorHandler>>(std::forward<ErrorHandler>(onError));

    // Claims the single run; the loser of a race between the signal and the
    // flag check does nothing.
    auto claim = [state]() {
        if (state->fired.exchange(true))
            return false;
        QObject::disconnect(state->onComplete);
        QObject::disconnect(state->onError);
        return true;
    };
    auto runComplete = [claim, completeHandler]() {
        if (claim())
            (*completeHandler)();
    };
    auto runError = [claim, errorHandler](const QString& message) {
        if (claim())
            (*errorHandler)(message);
    };

    // Queued even when the response lives in the caller's thread, so that a
    // handler never runs inside the settling call or inside this one.
    state->onComplete = QObject::connect(response, &Response::complete, context,
        [runComplete]() { runComplete(); }, Qt::QueuedConnection);
    state->onError = QObject::connect(response, &Response::error, context,
        [runError](const QString& message) { runError(message); }, Qt::QueuedConnection);

    if (response->isComplete()) {
        QMetaObject::invokeMethod(context, [runComplete]() { runComplete(); },
            Qt::QueuedConnection);
    } else if (response->isError()) {
        const QString message = responsesettle_detail::messageOf(*response);
        QMetaObject::invokeMethod(context, [runError, message]() { runError(message); },
            Qt::QueuedConnection);
    }
}
