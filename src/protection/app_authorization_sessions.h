#pragma once

#include <map>
#include <optional>

#include "protection/app_relock_timing.h"
#include "protection/application_identity.h"
#include "support/clock.h"

namespace nivora {

// The releases earned at the gate, one per running application, and what the relock policies do
// to them. It reads no clock: every operation that depends on time is given the time.
class AppAuthorizationSessions {
 public:
  bool isAuthorized(const ApplicationIdentity& identity, TimePoint now) const;
  // A release without deadline, replacing any entry (a running countdown is cancelled).
  void authorize(const ApplicationIdentity& identity);
  // The relock pass, run when `current` became frontmost (absent: no identifiable application).
  void didActivate(const std::optional<ApplicationIdentity>& current, AppRelockTiming timing, TimePoint now);
  void didTerminate(ProcessIdentifier processIdentifier);
  void removeAll();

  std::size_t count() const { return authorizations_.size(); }
  // The deadline of an entry: absent when there is no entry or it does not expire.
  std::optional<TimePoint> expiry(const ApplicationIdentity& identity) const;

 private:
  struct Authorization {
    // Valid strictly before this moment.
    std::optional<TimePoint> expiresAt;
  };

  std::map<ApplicationIdentity, Authorization> authorizations_;
};

}  // namespace nivora
