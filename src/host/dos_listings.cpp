// What the layer keeps between a change of directory or a write through it: the
// listings (with their aliases) of the host directories it has read. A directory's
// stamp tells whether what is kept of it still holds.
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/dos.h"
#include "host/dos_internal.h"

namespace {

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1'000'000'000LL + t.tv_nsec; }

long long NanosecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// File systems stamp a change with a clock that lags by up to a tick (and some keep
// only whole seconds, or two): a change made just after a stat may carry the time
// the stat saw. A stamp shows every later change only once its time lies this far back.
long long StampMargin(const timespec& modified) { return modified.tv_nsec == 0 ? 2'000'000'000LL : 50'000'000LL; }

struct Listing {
  std::string HostDirectory;
  DosDirStamp Stamp;
  long long Read;  // when it was read to the end, in nanoseconds
  DosListing Names;
};
constexpr size_t KeptListings = 8;
std::vector<Listing> Listings;

}  // namespace

// A listing read so soon after a change that a later one may not show in the stamp
// counts as whole only for the stamp's margin after its reading, as one operation's
// lookups need it.
DosListing DosKeptListing(const std::string& hostDirectory, const DosDirStamp& stamp) {
  auto kept = std::find_if(Listings.begin(), Listings.end(),
                           [&](const Listing& l) { return l.HostDirectory == hostDirectory; });
  if (kept == Listings.end()) return nullptr;
  if (DosSameStamp(kept->Stamp, stamp) &&
      (kept->Stamp.Settled || NanosecondsNow() - kept->Read < StampMargin(stamp.Modified)))
    return kept->Names;
  Listings.erase(kept);
  return nullptr;
}

DosListing DosReadListing(const std::string& hostDirectory, const DosDirStamp& stamp) {
  auto names = std::make_shared<std::vector<DosDirEntry>>();
  if (!DosListDirectory(hostDirectory, *names)) return nullptr;
  if (Listings.size() >= KeptListings) Listings.erase(Listings.begin());
  Listings.push_back({hostDirectory, stamp, NanosecondsNow(), names});
  return names;
}

bool DosStampOf(const std::string& hostDirectory, DosDirStamp& stamp) {
  struct stat st;
  // A removed directory (the current one can still be reached) has no stamp.
  if (stat(hostDirectory.c_str(), &st) != 0 || st.st_nlink == 0) return false;
  const bool settled = NanosecondsNow() - Nanoseconds(st.st_mtim) > StampMargin(st.st_mtim);
  stamp = {st.st_dev, st.st_ino, st.st_mtim, settled};
  return true;
}

// The listing of a host directory, read afresh when it is not kept or has changed;
// nullptr when the directory cannot be read.
DosListing DosListingOf(const std::string& hostDirectory) {
  DosDirStamp stamp;
  if (!DosStampOf(hostDirectory, stamp)) return nullptr;
  if (DosListing kept = DosKeptListing(hostDirectory, stamp)) return kept;
  return DosReadListing(hostDirectory, stamp);
}

void DosForgetListings() { Listings.clear(); }

bool DosSameStamp(const DosDirStamp& a, const DosDirStamp& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Modified.tv_sec == b.Modified.tv_sec &&
         a.Modified.tv_nsec == b.Modified.tv_nsec;
}
