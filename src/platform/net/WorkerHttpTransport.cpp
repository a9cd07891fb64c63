/*
 * Turns a blocking transport into an asynchronous one by running its requests on a single worker
 * thread. Start queues a job, the worker sends the jobs one by one in the order they came, and
 * Poll runs the callbacks of finished ones on the thread that calls it. The mutex guards the two
 * queues and the stop flag; Send runs outside it, so a slow request does not hold up Start or
 * Poll.
 */
#include "platform/net/AsyncHttpTransport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace bw {
namespace {

class WorkerHttpTransport final : public AsyncHttpTransport {
public:
    explicit WorkerHttpTransport(std::unique_ptr<HttpTransport> transport)
        : _transport(std::move(transport)), _worker([this] { Work(); }) {}

    ~WorkerHttpTransport() override {
        {
            std::lock_guard lock(_mutex);
            // Set under the lock, so the worker cannot miss it between testing its wait condition
            // and going to sleep.
            _stopping = true;
            _jobs.clear();
            _answers.clear();
        }
        _wake.notify_all();
        // The request in flight ends at once (Status 0); its answer is dropped.
        _transport->Abort();
        // Has to follow Abort: the worker may be blocked in Send, and the join waits until that
        // returns.
        _worker.join();
    }

    void Start(HttpRequest request, Done done) override {
        ++_inFlight;
        {
            std::lock_guard lock(_mutex);
            _jobs.push_back({std::move(request), std::move(done)});
        }
        _wake.notify_one();
    }

    void Poll() override {
        std::vector<Answer> ready;
        {
            std::lock_guard lock(_mutex);
            // Taking the whole list lets the callbacks run without the lock, so one of them may
            // call Start.
            ready.swap(_answers);
        }
        for (Answer& answer : ready) {
            // Counted down first, so a callback that reads InFlight no longer finds its own
            // request in it.
            --_inFlight;
            if (answer.Callback) answer.Callback(std::move(answer.Response));
        }
    }

    size_t InFlight() const override { return _inFlight; }

private:
    struct Job {
        HttpRequest Request;
        Done Callback;
    };
    struct Answer {
        HttpResponse Response;
        Done Callback;
    };

    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
                if (_stopping) return;
                job = std::move(_jobs.front());
                _jobs.pop_front();
            }
            HttpResponse response = _transport->Send(job.Request);
            std::lock_guard lock(_mutex);
            if (_stopping) return;
            _answers.push_back({std::move(response), std::move(job.Callback)});
        }
    }

    std::unique_ptr<HttpTransport> _transport;
    size_t _inFlight = 0; // game thread only
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    std::vector<Answer> _answers;
    bool _stopping = false;
    std::thread _worker; // last: started once everything it reads is in place
};

} // namespace

std::unique_ptr<AsyncHttpTransport> MakeWorkerTransport(std::unique_ptr<HttpTransport> transport) {
    if (!transport) transport = MakeCurlTransport();
    return std::make_unique<WorkerHttpTransport>(std::move(transport));
}

std::unique_ptr<AsyncHttpTransport> MakeDefaultTransport() { return MakeWorkerTransport(MakeCurlTransport()); }

} // namespace bw
