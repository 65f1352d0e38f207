/*
 * Keeps one release per running application, each with an optional deadline, and applies the
 * relock policy whenever the front application changes. authorize adds an entry with no deadline.
 * didActivate prunes expired entries and starts, cancels or drops deadlines on the rest.
 * isAuthorized and expiry read the result at a time the caller supplies.
 */
#include "protection/app_authorization_sessions.h"

#include <iterator>

namespace nivora {

namespace {
constexpr auto relockGrace = std::chrono::seconds(30);
}

bool AppAuthorizationSessions::isAuthorized(const ApplicationIdentity& identity, TimePoint now) const {
  const auto found = authorizations_.find(identity);
  if (found == authorizations_.end()) return false;
  const auto& expiresAt = found->second.expiresAt;
  // An entry without a deadline stays valid. With a deadline set at t + 30 s, a check at exactly t
  // + 30 s already fails, because the comparison is strict.
  return !expiresAt || now < *expiresAt;
}

void AppAuthorizationSessions::authorize(const ApplicationIdentity& identity) {
  authorizations_[identity] = Authorization{};
}

void AppAuthorizationSessions::didActivate(const std::optional<ApplicationIdentity>& current, AppRelockTiming timing,
                                           TimePoint now) {
  for (auto entry = authorizations_.begin(); entry != authorizations_.end();) {
    auto& [identity, authorization] = *entry;
    // Expired entries are removed first, even the one for the application now in front, so
    // returning after the deadline finds no release.
    if (authorization.expiresAt && now >= *authorization.expiresAt) {
      entry = authorizations_.erase(entry);
      continue;
    }
    // The front application keeps its release and loses any deadline, so coming back within the
    // grace period cancels the countdown.
    if (current && *current == identity) {
      authorization.expiresAt.reset();
      ++entry;
      continue;
    }
    switch (timing) {
      case AppRelockTiming::immediately:
        entry = authorizations_.erase(entry);
        continue;
      case AppRelockTiming::afterThirtySeconds:
        // Leaving again never extends a countdown that is already running.
        if (!authorization.expiresAt) authorization.expiresAt = now + relockGrace;
        break;
      case AppRelockTiming::whenAppQuits:
        authorization.expiresAt.reset();
        break;
    }
    ++entry;
  }
}

void AppAuthorizationSessions::didTerminate(ProcessIdentifier processIdentifier) {
  std::erase_if(authorizations_, [&](const auto& entry) { return entry.first.processIdentifier == processIdentifier; });
}

void AppAuthorizationSessions::removeAll() { authorizations_.clear(); }

std::optional<TimePoint> AppAuthorizationSessions::expiry(const ApplicationIdentity& identity) const {
  const auto found = authorizations_.find(identity);
  if (found == authorizations_.end()) return std::nullopt;
  return found->second.expiresAt;
}

}  // namespace nivora
