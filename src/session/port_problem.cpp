#include "session/port_problem.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/com_port.h"

namespace vantrel {

std::string PortOpenProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        return "permission denied \xE2\x80\x94 add your user to the group dialout and log in again";
      case EBUSY:
        return kPortInUseText;
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return "not present";
      default:
        return std::strerror(errno);
    }
  }
  termios tio{};
  const bool terminal = ::tcgetattr(fd, &tio) == 0;
  // A port another program of ours has open is locked (the probe holds the lock only for
  // this instant and sends nothing).
  const bool free = !terminal || TryLockDevice(fd);
  ::close(fd);
  if (!terminal) return "not a serial device";
  return free ? std::string() : kPortInUseText;
}

}  // namespace vantrel
