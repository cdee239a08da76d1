#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// The one way the program runs work beside the thread that wants it (the window's): one
// function on a thread of its own, whose result or exception comes back on the thread of
// a receiver object, or is taken by the owner when it asks.
//
// - The work gets a cancel flag and looks at it where it can stop (between slices, in an
//   engine's progress handler); cancel() only sets it.
// - Destroying a BackgroundWork cancels its work and waits for it: whoever owns it (a
//   window, a dialog, an index) is never outlived by its thread.
// - A result is delivered once, on the receiver's thread, through the receiver's event
//   loop; never after the receiver or the BackgroundWork is gone. The owner may take it
//   instead (take(), which waits), whichever comes first.
// - A BackgroundWork is started, taken and destroyed on one thread, the receiver's.
// - The work touches no widget and no connection of another thread: it opens its own
//   (data/keyed_connection.h).
//
// A fork–join inside one call (data/search_index.cpp evaluating a search in two halves,
// data/database_search.cpp reading a table in two halves) is not background work: the
// call waits for its second half before it returns, nothing is delivered later and
// nothing can outlive the call, so it keeps a plain std::async.
template <typename Result> class BackgroundResult {
public:
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

    BackgroundResult(std::optional<Value> value, std::exception_ptr error)
        : m_value(std::move(value)), m_error(std::move(error))
    {
    }
    bool failed() const { return m_error != nullptr; }
    std::exception_ptr error() const { return m_error; }
    // The work's result; throws again what the work threw.
    Result get()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*m_value);
    }

private:
    std::optional<Value> m_value;
    std::exception_ptr m_error;
};

template <typename Result> class BackgroundWork {
public:
    using Work = std::function<Result(const std::atomic<bool> &cancelled)>;
    using Delivery = std::function<void(BackgroundResult<Result> result)>;

    // name: the thread's name, as the thread checks and debuggers show it.
    explicit BackgroundWork(QString name) : m_name(std::move(name)) {}
    ~BackgroundWork() { stop(); }
    BackgroundWork(const BackgroundWork &) = delete;
    BackgroundWork &operator=(const BackgroundWork &) = delete;

    // Starts work on a thread of its own. When it ends, deliver runs on receiver's thread
    // with its result or its exception, unless the receiver or this object is gone then,
    // or the result was taken. A work under way is cancelled and waited for first.
    void start(Work work, QObject *receiver, Delivery deliver)
    {
        Q_ASSERT(receiver);
        begin(std::move(work), receiver, std::move(deliver));
    }
    // The same with nothing delivered: the owner looks (isFinished) and takes (take).
    void start(Work work) { begin(std::move(work), nullptr, {}); }

    // Asks the work to stop; returns at once.
    void cancel()
    {
        if (m_state)
            m_state->cancelled = true;
    }
    bool wasCancelled() const { return m_state && m_state->cancelled; }
    // Started, and its result neither delivered nor taken yet.
    bool isPending() const { return m_state && !m_state->handedOver; }
    // The work has returned or thrown.
    bool isFinished() const { return m_state && m_state->finished; }
    // Waits for the work to end.
    void wait()
    {
        if (m_thread)
            m_thread->wait();
    }
    // Waits for the work and gives its result, or throws what it threw; its delivery is
    // dropped. Only while isPending().
    Result take() { return takeResult().get(); }
    BackgroundResult<Result> takeResult()
    {
        Q_ASSERT(isPending());
        wait();
        return handOver(*m_state);
    }

private:
    using Value = typename BackgroundResult<Result>::Value;
    struct State {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
        bool handedOver = false; // on the owner's thread only
        std::optional<Value> value;
        std::exception_ptr error;
    };

    static BackgroundResult<Result> handOver(State &state)
    {
        state.handedOver = true;
        return BackgroundResult<Result>(std::move(state.value), std::exchange(state.error, nullptr));
    }

    void stop()
    {
        cancel();
        wait();
        m_thread.reset();
        m_state.reset();
    }

    void begin(Work work, QObject *receiver, Delivery deliver)
    {
        stop();
        auto state = std::make_shared<State>();
        m_thread.reset(QThread::create([state, work = std::move(work)] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work(state->cancelled);
                    state->value.emplace();
                } else {
                    state->value.emplace(work(state->cancelled));
                }
            } catch (...) {
                state->error = std::current_exception();
            }
            state->finished = true;
        }));
        m_thread->setObjectName(m_name);
        if (receiver) {
            // The thread's finished signal reaches the receiver through its event loop; Qt
            // drops it when the receiver is gone. The state is gone when this object is.
            QObject::connect(
                m_thread.get(), &QThread::finished, receiver,
                [weak = std::weak_ptr<State>(state), deliver = std::move(deliver), name = m_name] {
                    const std::shared_ptr<State> s = weak.lock();
                    if (!s || s->handedOver)
                        return;
                    // No exception crosses the event loop; a receiver says its errors itself.
                    try {
                        deliver(handOver(*s));
                    } catch (...) {
                        qCritical("The delivery of the background work %s threw", qPrintable(name));
                    }
                },
                Qt::QueuedConnection);
        }
        m_state = std::move(state);
        m_thread->start();
    }

    QString m_name;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};
