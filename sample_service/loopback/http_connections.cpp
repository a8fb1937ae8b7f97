// The server's connection thread: connections accepted up to the cap, their
// input read in fair turns, their time-outs enforced and closed ones dropped.
#include "http_server_impl.h"

namespace nrloop {

using namespace http_internal;

void HttpServer::Impl::closeConnection(Connection& c) {
  if (c.fd >= 0) {
    ::close(c.fd);
    c.fd = -1;
    ++closed;
    if (c.parked) {
      turns->drop(c.parkedLane, c.owner, c.parkedSeq);
      c.parked.reset();
    }
    turns->forget(connectionOwner(c));
    // A handle is free again: accepting need not wait out its pause.
    acceptPausedUntil = 0;
  }
  releaseBody(c);
}

// The room of bodies being read: all of them together within
// `maxBufferedBodies`, those of one peer address within its share
// (`peerBufferedBodies`), and bodies longer than `smallBody` leave the last
// `smallBodyRoom` of the budget, and the same part of their address's share,
// to the small ones. Whose a body is shows only once it has been read (a
// command names its session after its body), where it comes from before:
// so the clients of one address share one part, and a client holding many
// large bodies refuses neither another address's requests nor a small one
// of its own address.
HttpServer::Impl::BodyRoom HttpServer::Impl::bodyRoomFor(const Connection& c, std::size_t announced) const {
  const std::size_t total = limits.maxBufferedBodies;
  const bool large = announced > limits.smallBody;
  if (total && bufferedBodies + announced > total) return BodyRoom::Busy;
  if (large && total && limits.smallBodyRoom) {
    const std::size_t largeRoom = total > limits.smallBodyRoom ? total - limits.smallBodyRoom : 0;
    if (bufferedLarge + announced > largeRoom) return BodyRoom::Busy;
  }
  if (const std::size_t share = limits.peerBufferedBodies) {
    const auto it = peerBodies.find(c.peer);
    const PeerBodies held = it == peerBodies.end() ? PeerBodies{} : it->second;
    if (held.all + announced > share) return BodyRoom::AddressBusy;
    if (large && total && limits.smallBodyRoom) {
      // The part of the share kept for small bodies, as the part of the budget.
      const double kept = static_cast<double>(share) * static_cast<double>(std::min(limits.smallBodyRoom, total)) /
                          static_cast<double>(total);
      const std::size_t largeShare = share - std::min(share, static_cast<std::size_t>(std::ceil(kept)));
      if (held.large + announced > largeShare) return BodyRoom::AddressBusy;
    }
  }
  return BodyRoom::Free;
}

void HttpServer::Impl::holdBody(Connection& c, std::size_t announced) {
  c.reserved = announced;
  c.reservedLarge = announced > limits.smallBody;
  bufferedBodies += announced;
  if (c.reservedLarge) bufferedLarge += announced;
  PeerBodies& held = peerBodies[c.peer];
  held.all += announced;
  if (c.reservedLarge) held.large += announced;
}

void HttpServer::Impl::releaseBody(Connection& c) {
  if (c.reserved == 0) return;
  bufferedBodies -= c.reserved;
  if (c.reservedLarge) bufferedLarge -= c.reserved;
  const auto it = peerBodies.find(c.peer);
  if (it != peerBodies.end()) {
    it->second.all -= std::min(it->second.all, c.reserved);
    if (c.reservedLarge) it->second.large -= std::min(it->second.large, c.reserved);
    if (it->second.all == 0) peerBodies.erase(it);
  }
  c.reserved = 0;
  c.reservedLarge = false;
}

// Drops what a lingering connection's client still sends; closes it at the
// client's end of sending or past the linger's bytes. At most 256 KiB in a
// pass, dropped by the system without copying them out (MSG_TRUNC; the
// buffer is named all the same, never written): many refused uploads still
// sending do not hold the pass, and with it every other connection.
void HttpServer::Impl::discardFrom(Connection& c) {
  if (!sink) sink.reset(new char[kReadPerTurn]);
  for (std::size_t taken = 0; taken < kReadPerTurn;) {
    ssize_t n = ::recv(c.fd, sink.get(), kReadPerTurn - taken, MSG_TRUNC);
    if (n > 0) {
      c.lingerBytes += static_cast<std::size_t>(n);
      taken += static_cast<std::size_t>(n);
      if (c.lingerBytes < kLingerBytes) continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    closeConnection(c);
    return;
  }
}

// Reads at most `limit` bytes straight into the connection's buffer; the
// bytes read.
std::size_t HttpServer::Impl::readFrom(Connection& c, double now, std::size_t limit) {
  std::size_t taken = 0;
  while (taken < limit) {
    const std::size_t at = c.in.size();
    const std::size_t want = std::min(limit - taken, c.reserved > 0 ? kBodySlice : std::size_t{16384});
    c.in.resize(at + want);
    const ssize_t n = ::recv(c.fd, c.in.data() + at, want, 0);
    c.in.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      received += static_cast<std::size_t>(n);
      c.lastProgress = now;
      continue;
    }
    if (n == 0) c.peerClosed = true;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c.peerClosed = true;
    break;
  }
  return taken;
}

// The connections receiving a body that have bytes to read take turns
// for the pass's bytes, from where the last pass left off.
void HttpServer::Impl::readBodies(std::vector<Connection*>& ready, double now) {
  if (ready.empty()) return;
  std::sort(ready.begin(), ready.end(), [](const Connection* a, const Connection* b) { return a->id < b->id; });
  auto first = std::find_if(ready.begin(), ready.end(), [&](const Connection* c) { return c->id > lastBodyTurn; });
  std::rotate(ready.begin(), first, ready.end());
  std::size_t left = kBodyBytesPerPass;
  for (Connection* c : ready) {
    if (left == 0) break;
    left -= std::min(left, readFrom(*c, now, std::min(left, kBodySlice)));
    lastBodyTurn = c->id;
  }
}

// The connection to close for a new one: one already answered and
// closing, else the one that has waited on its client the longest without
// progress, whatever it waits for (a request, the rest of a head or of a
// body, the taking of a reply). One with bytes unread in its socket is
// making progress (one just accepted may hold a request not read yet);
// one whose request is with a handler, or waits for the output budget,
// waits on the server and is kept. Nothing when no connection may go.
Connection* HttpServer::Impl::slowest() {
  std::vector<Connection*> waiting;
  for (auto& c : connections) {
    // One accepted in this pass may not have sent its request yet.
    if (c.fd < 0 || c.acceptedInTurn == turn) continue;
    if (c.lingering) return &c;
    const Phase phase = phaseOf(c);
    if (phase == Phase::Idle || phase == Phase::Head || phase == Phase::Body || phase == Phase::Sending)
      waiting.push_back(&c);
  }
  std::sort(waiting.begin(), waiting.end(),
            [](const Connection* a, const Connection* b) { return a->lastProgress < b->lastProgress; });
  for (Connection* c : waiting) {
    if (phaseOf(*c) == Phase::Sending) return c;
    char byte;
    const ssize_t n = ::recv(c->fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return c;
  }
  return nullptr;
}

bool HttpServer::Impl::evictSlowest() {
  Connection* c = slowest();
  if (!c) return false;
  count([](HttpServerStats& s) { ++s.evicted; });
  closeConnection(*c);
  return true;
}

std::size_t HttpServer::Impl::openCount() const {
  std::size_t n = 0;
  for (auto& c : connections)
    if (c.fd >= 0) ++n;
  return n;
}

void HttpServer::Impl::acceptAll(double now) {
  // A bounded number per pass, so the connections already open get their turn.
  for (int taken = 0; taken < 128; ++taken) {
    // At the cap with no connection to close for a new one (those accepted
    // in this pass may not have sent their requests yet), the rest wait.
    if (cap && openCount() >= cap && !slowest()) return;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of handles: the slowest connection makes room, else
        // accepting pauses (the waiting connection stays readable, so
        // trying again at once would only spin).
        count([](HttpServerStats& s) { ++s.acceptFailures; });
        if (evictSlowest()) continue;
        acceptPausedUntil = steadyNow() + limits.acceptPause;  // real time, whatever the clock
      }
      return;
    }
    // At the cap, the slowest connection makes room for this one (only now
    // that one is known to be waiting).
    if (cap && openCount() >= cap) evictSlowest();
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (limits.socketSendBuffer > 0)
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits.socketSendBuffer, sizeof limits.socketSendBuffer);
    ++accepted;
    Connection c;
    c.id = nextId++;
    c.acceptedInTurn = turn;
    c.fd = fd;
    char text[INET_ADDRSTRLEN] = {};
    if (addr.sin_family == AF_INET && ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) c.peer = text;
    c.phase = Phase::Idle;
    c.phaseSince = c.lastProgress = now;
    connections.push_back(std::move(c));
    byId[connections.back().id] = &connections.back();
  }
}

Phase HttpServer::Impl::phaseOf(const Connection& c) const {
  if (c.awaiting || c.parked) return Phase::Working;
  if (!c.out.empty()) return Phase::Sending;
  if (!c.steps.empty() || c.closing) return Phase::Working;
  if (c.in.empty()) return Phase::Idle;
  if (c.reserved > 0) return Phase::Body;
  if (c.in.find("\r\n\r\n") != std::string::npos) return Phase::Waiting;
  return Phase::Head;
}

double HttpServer::Impl::timeoutOf(Phase phase) const {
  switch (phase) {
    case Phase::Idle: return limits.idleTimeout;
    case Phase::Head: return limits.headTimeout;
    case Phase::Body: return limits.bodyTimeout;
    case Phase::Sending: return limits.sendTimeout;
    default: return 0;
  }
}

// The seconds a body has left: `bodyTimeout` from its last progress, and
// (with a rate) `bodyTimeout` from the end of its head plus a second for
// every `bodyMinRate` bytes that have come.
double HttpServer::Impl::bodyLeft(const Connection& c, double now) const {
  double left = c.lastProgress + limits.bodyTimeout - now;
  if (limits.bodyMinRate > 0) {
    const std::size_t received = c.in.size() > c.bodyStart ? c.in.size() - c.bodyStart : 0;
    left = std::min(left, c.phaseSince + limits.bodyTimeout + static_cast<double>(received) / limits.bodyMinRate - now);
  }
  return left;
}

// Brings each connection's phase up to date and closes those past their
// time-out; the seconds until the next time-out (or -1 for none).
double HttpServer::Impl::enforceTimeouts(double now) {
  double next = -1;
  const double realNow = steadyNow();  // a refused request's linger is real time
  for (auto& c : connections) {
    // One accepted in this pass may not have sent its request yet.
    if (c.fd < 0 || c.acceptedInTurn == turn) continue;
    const Phase phase = phaseOf(c);
    if (phase != c.phase) {
      c.phase = phase;
      c.phaseSince = c.lastProgress = now;
    }
    if (c.lingering && realNow >= c.lingerUntil) {
      closeConnection(c);
      continue;
    }
    if (c.lingering) {
      if (next < 0 || c.lingerUntil - realNow < next) next = c.lingerUntil - realNow;
      continue;
    }
    const double limit = timeoutOf(phase);
    if (limit <= 0) continue;
    const double left = phase == Phase::Body ? bodyLeft(c, now) : c.phaseSince + limit - now;
    if (left <= 0) {
      count([](HttpServerStats& s) { ++s.timedOut; });
      closeConnection(c);
      continue;
    }
    if (next < 0 || left < next) next = left;
  }
  return next;
}

// Removes the closed connections; true when there were any.
bool HttpServer::Impl::dropClosed() {
  bool dropped = false;
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->fd < 0) {
      dropped = true;
      // Unsent bytes of a connection gone are no longer pending.
      std::size_t unsent = it->out.size() - it->outSent;
      for (const auto& step : it->steps)
        if (step.kind == Step::Kind::Send) unsent += step.bytes.size();
      pendingOutput -= std::min(pendingOutput, unsent);
      pendingGeneration.erase(it->id);
      byId.erase(it->id);
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
  return dropped;
}

void HttpServer::Impl::loop() {
  std::vector<pollfd> pfds;
  std::vector<Connection*> polled;
  while (!stopping.load()) {
    ++turn;
    double now = timeNow();
    double nextTimeout = enforceTimeouts(now);
    // Connections closed by a time-out may leave room in the output budget
    // that a request waiting for it needs now, not at the next event.
    if (dropClosed()) {
      for (auto& c : connections) advance(c);
      dispatchParked();
    }
    pfds.clear();
    polled.clear();
    pfds.push_back({wakeFd, POLLIN, 0});
    const bool paused = steadyNow() < acceptPausedUntil;
    const bool full = cap && connections.size() >= cap && !slowest();
    const bool listening = !paused && !full;
    pfds.push_back({listening ? listenFd : -1, POLLIN, 0});
    bool timed = false;
    for (auto& c : connections) {
      // While a request is answered its connection is not read (a client
      // cannot pile up bytes behind it); only its closing is watched.
      const bool answering = c.awaiting || c.parked || !c.steps.empty() || !c.out.empty() || c.closing;
      short events = answering && !c.lingering ? POLLRDHUP : (POLLIN | POLLRDHUP);
      if (!c.out.empty()) events |= POLLOUT;
      pfds.push_back({c.fd, events, 0});
      polled.push_back(&c);
      if (c.out.empty() && !c.awaiting && !c.steps.empty() && c.steps.front().kind == Step::Kind::HoldSeconds)
        timed = true;
    }
    int waitMs = -1;
    auto atMost = [&](double seconds) {
      const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
      if (waitMs < 0 || ms < waitMs) waitMs = ms;
    };
    if (timed) atMost(kTimedPollMs / 1000.0);
    if (limits.clock) atMost(kHandedClockPollMs / 1000.0);
    if (nextTimeout >= 0) atMost(nextTimeout);
    if (paused) atMost(acceptPausedUntil - steadyNow());
    ::poll(pfds.data(), pfds.size(), waitMs);
    count([](HttpServerStats& s) { ++s.turns; });
    if (pfds[0].revents) {
      std::uint64_t v;
      while (::read(wakeFd, &v, sizeof v) > 0) {
      }
    }
    now = timeNow();
    takeReplies();
    // Heads and small requests are read as they come; bodies share a
    // bounded number of bytes a pass (readBodies).
    std::vector<Connection*> bodies;
    const std::size_t receivedBefore = received;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      Connection& c = *polled[i];
      const short revents = pfds[i + 2].revents;
      if (!revents || c.fd < 0) continue;
      if (c.lingering) {
        discardFrom(c);
        continue;
      }
      const bool answering = c.awaiting || c.parked || !c.steps.empty() || !c.out.empty() || c.closing;
      if (!answering && (revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR))) {
        if (c.reserved > 0) bodies.push_back(&c);
        else readFrom(c, now, kHeadSlice);
      } else if (revents & (POLLRDHUP | POLLHUP | POLLERR)) c.peerClosed = true;
    }
    readBodies(bodies, now);
    const std::size_t readInPass = received - receivedBefore;
    if (listening && pfds[1].revents) acceptAll(now);
    for (auto& c : connections) advance(c);
    dispatchParked();
    dropClosed();
    std::size_t holding = 0;
    for (auto& c : connections)
      if (c.out.empty() && !c.steps.empty() &&
          (c.steps.front().kind == Step::Kind::HoldSeconds || c.steps.front().kind == Step::Kind::HoldReleased))
        ++holding;
    held.store(holding);
    const std::size_t open = connections.size();
    count([&](HttpServerStats& s) {
      s.open = open;
      s.bytesReceived = received;  // counted once the pass has acted on them
      s.peakReadInPass = std::max(s.peakReadInPass, readInPass);
      s.peakOpen = std::max(s.peakOpen, open);
      s.peakPendingOutput = std::max(s.peakPendingOutput, pendingOutput);
    });
  }
  for (auto& c : connections) closeConnection(c);
  connections.clear();
  byId.clear();
}

}  // namespace nrloop
