// The server's requests handed to the handler threads (by lane, in the
// owners' turns) and their replies sent as scripted: the steps of a reply,
// its holds, and the connection moved forward as far as it can go.
#include "http_server_impl.h"

namespace nrloop {

using namespace http_internal;

namespace {

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}


void addHold(std::deque<Step>& steps, const HttpHold& hold) {
  if (hold.kind == HttpHold::Kind::UntilReleased) steps.push_back({Step::Kind::HoldReleased, {}, 0});
  if (hold.kind == HttpHold::Kind::ForSeconds) steps.push_back({Step::Kind::HoldSeconds, {}, hold.seconds});
}

std::deque<Step> stepsFor(const HttpReply& reply, bool closeAfter) {
  std::deque<Step> steps;
  addHold(steps, reply.holdBeforeHead);
  if (reply.drop) {
    steps.push_back({Step::Kind::Close, {}, 0});
    return steps;
  }
  const bool close = closeAfter || reply.close || !reply.withContentLength;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                     (reply.reason.empty() ? reasonPhrase(reply.status) : reply.reason) + "\r\n";
  bool hasLength = false;
  for (auto& [name, value] : reply.headers) {
    head += name + ": " + value + "\r\n";
    if (sameName(name, "Content-Length")) hasLength = true;
  }
  if (reply.withContentLength && !hasLength)
    head += "Content-Length: " + std::to_string(reply.announcedLength.value_or(static_cast<std::int64_t>(reply.body.size()))) + "\r\n";
  if (close) head += "Connection: close\r\n";
  head += "\r\n";
  steps.push_back({Step::Kind::Send, std::move(head), 0});
  addHold(steps, reply.holdAfterHead);
  if (reply.chunkSize == 0 || reply.body.size() <= reply.chunkSize) {
    if (!reply.body.empty()) steps.push_back({Step::Kind::Send, reply.body, 0});
  } else {
    for (std::size_t at = 0; at < reply.body.size(); at += reply.chunkSize) {
      if (at > 0 && reply.chunkInterval > 0) steps.push_back({Step::Kind::HoldSeconds, {}, reply.chunkInterval});
      steps.push_back({Step::Kind::Send, reply.body.substr(at, reply.chunkSize), 0});
    }
  }
  if (close) steps.push_back({Step::Kind::Close, {}, 0});
  return steps;
}

}  // namespace

void HttpServer::Impl::work(std::size_t lane) {
  onHandlerThread = true;
  std::deque<Job>& mine = jobs[lane];
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lk(jobMutex);
      jobReady.wait(lk, [&] { return workersStopping || !mine.empty(); });
      if (workersStopping) return;
      job = std::move(mine.front());
      mine.pop_front();
      ++handlerCalls;
    }
    // The handler in place now: one replaced since the request came in is
    // not called any more (see waitForHandlerCalls).
    Handler h;
    {
      std::lock_guard<std::mutex> g(mutex);
      h = handler;
    }
    HttpReply reply;
    const double startedAt = threadProcessorTime();
    try {
      reply = h ? h(job.record) : HttpReply::withStatus(404, "no reply scripted");
    } catch (const std::exception&) {
      reply = HttpReply::withStatus(500, "handler failed");
    }
    h = nullptr;  // what it holds goes before the call counts as ended
    const double work = threadProcessorTime() - startedAt;
    {
      std::lock_guard<std::mutex> g(jobMutex);
      done.push_back(Done{job.connection, lane, std::move(reply), std::move(job.owner), work, std::move(job.kind),
                          job.expected});
      --handlerCalls;
    }
    handlersIdle.notify_all();
    wake();
  }
}

// Records the request and finds its reply: a queued one or a 404 at once,
// or nothing when the handler must answer.
// `generation` receives the release count as it stood when the request was
// recorded: a release() that follows a test seeing the request always
// ends a hold before the head, however late the reply comes.
std::optional<HttpReply> HttpServer::Impl::dispatch(const HttpRequestRecord& record, std::uint64_t& generation) {
  std::lock_guard<std::mutex> g(mutex);
  generation = releaseGeneration.load();
  ++recordedCount;
  if (recording) records.push_back(record);
  recorded.notify_all();
  if (!queued.empty()) {
    HttpReply r = std::move(queued.front());
    queued.pop_front();
    return r;
  }
  if (!handler) return HttpReply::withStatus(404, "no reply scripted");
  return std::nullopt;
}

void HttpServer::Impl::beginReply(Connection& c, const HttpReply& reply, bool closeAfter, double readAt) {
  c.steps = stepsFor(reply, closeAfter);
  c.holdBase = readAt;
  for (const auto& step : c.steps)
    if (step.kind == Step::Kind::Send) pendingOutput += step.bytes.size();
}

void HttpServer::Impl::refuse(Connection& c, int status, const char* text) {
  c.in.clear();
  c.linger = true;
  releaseBody(c);
  beginReply(c, HttpReply::withStatus(status, text), true, pf::core::monotonicNow());
}

// Answers a request before its body is read: the body is dropped unread
// as the connection lingers, then it closes.
void HttpServer::Impl::answerAhead(Connection& c, const HttpReply& reply) {
  count([](HttpServerStats& s) { ++s.answeredAhead; });
  c.in.clear();
  c.linger = true;
  beginReply(c, reply, true, pf::core::monotonicNow());
}

// Moves the connection forward as far as it can go without waiting.
void HttpServer::Impl::advance(Connection& c) {
  for (;;) {
    if (c.fd < 0) return;
    if (c.peerClosed) {  // the client is gone: nothing more to answer
      closeConnection(c);
      return;
    }
    if (c.awaiting || c.parked) return;  // a parked one goes on in dispatchParked
    // Bytes that follow each other without a pause go out together.
    while (!c.steps.empty() && c.steps.front().kind == Step::Kind::Send) {
      if (c.out.empty()) c.out = std::move(c.steps.front().bytes);
      else c.out += c.steps.front().bytes;
      c.steps.pop_front();
    }
    if (!c.out.empty()) {
      ssize_t n = ::send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
      if (n > 0) {
        c.outSent += static_cast<std::size_t>(n);
        pendingOutput -= std::min(pendingOutput, static_cast<std::size_t>(n));
        c.phaseSince = c.lastProgress = timeNow();  // the client takes the reply
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        closeConnection(c);
        return;
      }
      if (c.outSent < c.out.size()) {
        // What the system took of a large answer is not held twice: the
        // rest moves to a buffer of its own size.
        if (c.outSent >= kSentRoomGivenBack) {
          c.out.erase(0, c.outSent);
          c.out.shrink_to_fit();
          c.outSent = 0;
        }
        return;  // wait until writable
      }
      c.outSent = 0;
      if (c.out.capacity() > 64 * 1024) std::string().swap(c.out);
      else c.out.clear();
    }
    if (c.closing) {
      if (c.linger && !c.lingering) {
        ::shutdown(c.fd, SHUT_WR);
        c.lingering = true;
        c.lingerUntil = steadyNow() + kLingerSeconds;
        return;
      }
      if (!c.lingering) closeConnection(c);
      return;
    }
    if (!c.steps.empty()) {
      Step& step = c.steps.front();
      switch (step.kind) {
        case Step::Kind::Send:
          c.out += step.bytes;
          c.steps.pop_front();
          continue;
        case Step::Kind::Close:
          c.steps.clear();
          c.closing = true;
          continue;
        case Step::Kind::HoldReleased:
          if (!step.entered) {
            step.entered = true;
            step.generation = releaseGeneration.load();
          }
          if (releaseGeneration.load() > step.generation) {
            c.steps.pop_front();
            c.holdBase = pf::core::monotonicNow();  // later holds count from the release
            continue;
          }
          return;
        case Step::Kind::HoldSeconds:
          if (!step.entered) {
            step.entered = true;
            step.deadline = c.holdBase + step.seconds;
            c.holdBase = step.deadline;
          }
          if (pf::core::monotonicNow() >= step.deadline) {
            c.steps.pop_front();
            continue;
          }
          return;
      }
    }
    // The reply is out: the next request.
    if (limits.maxPendingOutput && pendingOutput >= limits.maxPendingOutput) return;
    HttpRequestRecord record;
    std::size_t announced = 0;
    switch (parseHttpRequest(c.in, record, maxBody.load(), &announced)) {
      case HttpParse::Incomplete:
        if (announced > 0 && c.reserved == 0) {
          const std::size_t bodyStart = c.in.find("\r\n\r\n") + 4;
          // A body the head already refuses is neither waited for nor given room.
          if (limits.bodyFromHead) {
            record.peer = c.peer;
            if (auto early = limits.bodyFromHead(record, announced)) {
              answerAhead(c, *early);
              continue;
            }
          }
          if (limits.beforeBody && limits.bodyLookAhead > 0 && announced > limits.bodyLookAhead) {
            // The body's first bytes before its room: a request they and its
            // length already answer takes none.
            if (c.in.size() - bodyStart < limits.bodyLookAhead) return;
            record.body.assign(c.in, bodyStart, limits.bodyLookAhead);
            record.peer = c.peer;
            if (auto early = limits.beforeBody(record, announced)) {
              answerAhead(c, *early);
              continue;
            }
          }
          if (const BodyRoom room = bodyRoomFor(c, announced); room != BodyRoom::Free) {
            const bool peer = room == BodyRoom::AddressBusy;
            count([peer](HttpServerStats& s) {
              ++s.refusedBusy;
              if (peer) ++s.refusedForPeer;
            });
            refuse(c, 503, peer ? "busy: too many request bodies from this address at once"
                                : "busy: too many request bodies at once");
            continue;
          }
          holdBody(c, announced);
          c.bodyStart = bodyStart;
          // Read in place: the body is received into its room once.
          c.in.reserve(c.bodyStart + announced);
          // The body's time counts from now, not from the next pass.
          c.phase = Phase::Body;
          c.phaseSince = c.lastProgress = timeNow();
          count([&](HttpServerStats& s) { s.peakBufferedBodies = std::max(s.peakBufferedBodies, bufferedBodies); });
        }
        return;
      case HttpParse::TooLarge:
        refuse(c, 413, "request body too large");
        continue;
      case HttpParse::Bad:
        refuse(c, 400, "bad request");
        continue;
      case HttpParse::Complete: {
        releaseBody(c);
        // The room of a large body read ahead of the next request is not
        // kept for the connection's later requests.
        if (c.in.capacity() > kKeptInputRoom && c.in.size() <= kKeptInputRoom) c.in.shrink_to_fit();
        record.peer = c.peer;
        auto connectionHeader = record.header("Connection");
        c.closeAfter = record.version == "HTTP/1.0" || (connectionHeader && sameName(*connectionHeader, "close"));
        const double readAt = pf::core::monotonicNow();
        std::uint64_t generation = 0;
        if (auto reply = dispatch(record, generation)) {
          startReply(c, *reply, generation, readAt);
          continue;
        }
        c.holdBase = readAt;
        c.steps.clear();
        // The generation goes with the reply once it comes back.
        pendingGeneration[c.id] = generation;
        // Every request waits its turn, even for a thread free now: the
        // threads go to the owners in turn, not to whoever is read first.
        c.parkedLane = laneOf(record);
        c.owner = ownerOf(c, record);
        c.kind = limits.turnWork > 0 && limits.kind ? limits.kind(record) : std::string();
        c.parkedSeq = turns->park(c.parkedLane, c.owner, c.id, c.kind);
        c.parked = std::move(record);
        return;
      }
    }
  }
}

std::string HttpServer::Impl::ownerOf(const Connection& c, const HttpRequestRecord& record) const {
  if (limits.owner) {
    std::string owner = limits.owner(record);
    if (!owner.empty()) return "o" + owner;
  }
  return connectionOwner(c);
}

void HttpServer::Impl::learnCost(std::size_t lane, const std::string& kind, double turnsBeyondOne) {
  auto& costs = kindCosts[lane];
  if (kind.empty() || (costs.size() >= kKnownKinds && !costs.count(kind))) return;
  auto [it, fresh] = costs.try_emplace(kind, turnsBeyondOne);
  if (!fresh) it->second += (turnsBeyondOne - it->second) * kKindWeight;
  turns->expect(lane, kind, static_cast<std::uint64_t>(std::min(it->second, double(ParkedTurns::kMostCharged))));
}

// Hands the parked requests to the threads that are free: in each lane,
// the request of the owner whose turn is the earliest, of an owner's the
// one parked first; an owner with nothing waiting in the lane (a new
// connection, one back after a pause, the next of many accounts a client
// names) takes its place behind the owners waiting when it comes, and the
// work a request used beyond a turn's moves its owner's next turn later
// (takeReplies). A client that keeps several connections busy, opens a new
// one for every request or names owner after owner gets one turn among the
// others each time round. A handover costs the same however many requests
// are parked.
void HttpServer::Impl::dispatchParked() {
  const auto withinBudget = [&] { return !(limits.maxPendingOutput && pendingOutput >= limits.maxPendingOutput); };
  for (std::size_t lane = 0; lane < laneThreads.size(); ++lane) {
    // The lane's threads, then its spare ones while the owner next in turn
    // owes no work: with every thread busy with costly requests, a cheap
    // one of an owner that did not use the lane does not wait for them.
    for (bool spare : {false, true}) {
      const unsigned limit = laneThreads[lane] + (spare ? spareThreads[lane] : 0);
      while (inFlight[lane] < limit && withinBudget() && (!spare || turns->nextOwesNothing(lane))) {
        std::uint64_t expected = 0;
        const auto id = turns->next(lane, &expected);
        if (!id) break;
        Connection& next = *byId.at(*id);
        next.expected = expected;
        HttpRequestRecord record = std::move(*next.parked);
        next.parked.reset();
        handOff(next, std::move(record), lane);
      }
    }
  }
  turns->forgetOldest(kRememberedOwners + connections.size());
  const std::size_t waiting = turns->parked();
  count([&](HttpServerStats& s) {
    s.parked = waiting;
    s.peakParked = std::max(s.peakParked, waiting);
  });
}

void HttpServer::Impl::handOff(Connection& c, HttpRequestRecord record, std::size_t lane) {
  c.awaiting = true;
  ++inFlight[lane];
  {
    std::lock_guard<std::mutex> g(jobMutex);
    jobs[lane].push_back(Job{c.id, std::move(record), c.owner, c.kind, c.expected});
  }
  // The threads of every lane wait on the one condition: all look, the
  // lane's take it.
  if (laneThreads.size() == 1) jobReady.notify_one();
  else jobReady.notify_all();
}

void HttpServer::Impl::startReply(Connection& c, const HttpReply& reply, std::uint64_t generation, double readAt) {
  beginReply(c, reply, c.closeAfter, readAt);
  if (!c.steps.empty() && c.steps.front().kind == Step::Kind::HoldReleased) {
    c.steps.front().entered = true;
    c.steps.front().generation = generation;
  }
  count([&](HttpServerStats& s) { s.peakPendingOutput = std::max(s.peakPendingOutput, pendingOutput); });
}

void HttpServer::Impl::takeReplies() {
  std::deque<Done> ready;
  {
    std::lock_guard<std::mutex> g(jobMutex);
    ready.swap(done);
  }
  for (auto& [id, lane, reply, owner, work, kind, expected] : ready) {
    if (inFlight[lane] > 0) --inFlight[lane];
    // The turns of work the request used beyond its own, less what it was
    // charged when taken; its kind's next are expected to cost about as much.
    const double used = limits.turnWork > 0 ? work / limits.turnWork : 0;
    const double beyond = std::min(std::max(used - 1, 0.0), double(ParkedTurns::kMostCharged));
    turns->charge(lane, owner, used >= 1 ? static_cast<std::uint64_t>(beyond) : 0, expected);
    if (limits.turnWork > 0) learnCost(lane, kind, beyond);
    std::uint64_t generation = 0;
    if (auto it = pendingGeneration.find(id); it != pendingGeneration.end()) {
      generation = it->second;
      pendingGeneration.erase(it);
    }
    auto it = byId.find(id);
    if (it == byId.end() || !it->second->awaiting) continue;
    Connection& c = *it->second;
    c.awaiting = false;
    startReply(c, reply, generation, c.holdBase);
  }
}

}  // namespace nrloop
