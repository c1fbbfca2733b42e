/*
 * Runs web transfers on a worker thread and passes their outcomes back to the main thread.
 * CurlWebService::Start registers the request under an id and queues a Job; the worker gives each
 * job an easy handle with its own Transfer, drives them through one multi handle and turns the
 * finished ones into Results. Poll matches those to the registered requests by id and finishes
 * them. The mutex guards the two queues and the stop flag that both threads touch, and a wakeup
 * ends the worker's sleep early.
 */
#include "engine/net/curl_web_service.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace engine::net {
namespace {

constexpr long kConnectTimeoutMs = 10'000;
constexpr long kMaxRedirects = 5;

struct Job {
  std::uint64_t id = 0;
  std::string url;
  long timeoutMs = 0;
  std::size_t maxBytes = 0;
};

struct Result {
  std::uint64_t id = 0;
  WebResponse response;
};

// What one easy handle writes into while the worker runs it.
struct Transfer {
  std::uint64_t id = 0;
  bool isFile = false;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  std::string body;
  char error[CURL_ERROR_SIZE] = {};
};

// Answering less than was handed over stops the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // The body never grows past maxBytes, so the subtraction can't wrap. With a cap of 100 and 90
  // bytes held, a chunk of 20 exceeds the 10 left and is refused whole.
  if (size * count > transfer->maxBytes - transfer->body.size()) {
    // libcurl reports the short count as a plain write error; this flag lets Collect name the real
    // cause.
    transfer->tooLarge = true;
    return 0;
  }
  transfer->body.append(data, size * count);
  return size * count;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlWebService::Worker {
  Config config;
  CURLM* multi = nullptr;
  std::thread thread;
  std::vector<CURL*> active;  // worker thread only

  std::mutex mutex;  // guards incoming, finished and stop
  std::vector<Job> incoming;
  std::vector<Result> finished;
  bool stop = false;

  // Main thread only: the requests still waiting for their answers.
  std::map<std::uint64_t, std::weak_ptr<WebRequest>> waiting;
  // Only grows, so a late result can't be matched to a newer request.
  std::uint64_t nextId = 1;

  void Run();
  void Start(const Job& job);
  void Collect();
};

void CurlWebService::Worker::Start(const Job& job) {
  // libcurl keeps raw pointers to this, so it lives on the heap and is deleted only after
  // curl_easy_cleanup, in Collect or at the end of Run.
  auto* transfer = new Transfer;
  transfer->id = job.id;
  transfer->isFile = SchemeOf(job.url) == "file";
  transfer->maxBytes = job.maxBytes;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
  // Keeps libcurl from using signals for its timeouts, which don't mix with several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, job.timeoutMs);
  // Connecting gets the smaller limit: a 20 s request has 10 s to connect, a 3 s request has 3 s.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(job.timeoutMs, kConnectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "citydrive");
  // Refused before the body comes when the server announces its size.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.maxBytes));
  // The localOnly check sees only the first URL, in CurlWebService::Start, so a followed redirect
  // could leave the machine. Without these options libcurl doesn't follow any.
  if (!config.localOnly) {
    // A redirect may only lead to another web address, never to a file on this machine.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  curl_multi_add_handle(multi, easy);
  active.push_back(easy);
}

void CurlWebService::Worker::Collect() {
  int left = 0;
  std::vector<Result> done;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    Result result;
    result.id = transfer->id;
    WebResponse& response = result.response;
    // Either Append hit the cap or libcurl refused the announced size. Tested first, because both
    // also arrive as an error code and would otherwise get libcurl's own message.
    if (transfer->tooLarge || message->data.result == CURLE_FILESIZE_EXCEEDED) {
      response.error = BodyTooLarge(transfer->maxBytes);
      transfer->body.clear();
    } else if (message->data.result != CURLE_OK) {
      // The buffer holds the detailed message if libcurl wrote one; if not, the general text for
      // the code has to do.
      response.error = transfer->error[0] ? transfer->error : curl_easy_strerror(message->data.result);
    } else {
      if (!transfer->isFile) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
      // libcurl calls any answer a success; an error status is a failure for the game.
      if (response.status >= 400) {
        response.error = "HTTP status " + std::to_string(response.status);
      } else {
        // Any status below 400 ends here: 0 for a file, 200, or a 302 that a localOnly run did not
        // follow.
        response.ok = true;
      }
    }
    // Done for failures too, so an error page or the part received before a broken transfer is
    // kept.
    response.body = std::move(transfer->body);
    // The message is invalid once its handle is removed, so it is read in full above. The Transfer
    // goes last because the handle points into it until cleanup.
    curl_multi_remove_handle(multi, easy);
    std::erase(active, easy);
    curl_easy_cleanup(easy);
    delete transfer;
    done.push_back(std::move(result));
  }
  if (done.empty()) return;
  // Taken only for the hand-over, so Poll is not held up by the libcurl calls above.
  std::lock_guard lock(mutex);
  for (Result& r : done) finished.push_back(std::move(r));
}

void CurlWebService::Worker::Run() {
  for (;;) {
    std::vector<Job> jobs;
    {
      std::lock_guard lock(mutex);
      if (stop) break;
      // Takes the whole batch and frees the mutex before any libcurl call. Jobs still queued when
      // stop is seen are never started.
      jobs.swap(incoming);
    }
    for (const Job& job : jobs) Start(job);
    int running = 0;
    curl_multi_perform(multi, &running);
    Collect();
    // Sleeps until a socket is ready, a timeout is due or Get / the destructor wakes it.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Abandon whatever is still running.
  for (CURL* easy : active) {
    Transfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    delete transfer;
  }
  active.clear();
}

CurlWebService::CurlWebService(Config config) : worker_(std::make_unique<Worker>()) {
  InitCurlOnce();
  worker_->config = config;
  worker_->multi = curl_multi_init();
  // Comes last, since the worker uses config and multi straight away. The raw pointer stays valid
  // because the destructor joins the thread before worker_ is freed.
  worker_->thread = std::thread([w = worker_.get()] { w->Run(); });
}

CurlWebService::~CurlWebService() {
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  // Waking after stop is set lets the worker see it at once instead of sleeping for up to a
  // second. The join then lets Run detach its handles before the multi handle is destroyed.
  curl_multi_wakeup(worker_->multi);
  worker_->thread.join();
  curl_multi_cleanup(worker_->multi);
}

std::shared_ptr<const WebRequest> CurlWebService::Start(std::string url, double timeoutSeconds, std::size_t maxBytes) {
  auto request = std::make_shared<WebRequest>(url);
  const std::uint64_t id = worker_->nextId++;
  // Held weakly, so the map doesn't keep a dropped request alive; the entry itself stays until
  // Poll meets its result.
  worker_->waiting[id] = request;

  std::string refusal;
  if (SchemeOf(url).empty()) {
    refusal = "only http, https and file URLs are fetched";
  } else if (worker_->config.localOnly && !IsLocalUrl(url)) {
    refusal = "only this machine is reached in this run";
  }
  std::lock_guard lock(worker_->mutex);
  if (!refusal.empty()) {
    // Answered through Poll like any other request, so callers see one behaviour.
    Result result;
    result.id = id;
    result.response.error = refusal;
    worker_->finished.push_back(std::move(result));
    return request;
  }
  // The lower bound keeps the value off 0, which libcurl reads as no limit; the upper one,
  // 86,400,000 ms, fits a 32-bit long.
  const double ms = std::clamp(timeoutSeconds * 1000.0, 1.0, 24.0 * 3600 * 1000);
  worker_->incoming.push_back({id, std::move(url), long(ms), maxBytes});
  curl_multi_wakeup(worker_->multi);
  return request;
}

void CurlWebService::Poll() {
  std::vector<Result> results;
  {
    std::lock_guard lock(worker_->mutex);
    // Swapped out so that requests are finished without holding the mutex.
    results.swap(worker_->finished);
  }
  for (Result& result : results) {
    const auto it = worker_->waiting.find(result.id);
    if (it == worker_->waiting.end()) continue;
    if (auto request = it->second.lock()) Finish(*request, std::move(result.response));
    worker_->waiting.erase(it);
  }
}

// Includes refused requests and those whose handle was dropped, until Poll has dealt with their
// results.
int CurlWebService::Pending() const { return int(worker_->waiting.size()); }

}  // namespace engine::net
