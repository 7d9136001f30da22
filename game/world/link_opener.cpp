// link_opener.cpp: the installed link opener, the address check and the desktop's opener.
#include "game/world/link_opener.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

extern char** environ;

namespace morkel {

namespace {

LinkOpener& Installed() {
  static LinkOpener opener;
  return opener;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void SetLinkOpener(LinkOpener opener) { Installed() = std::move(opener); }

const LinkOpener& CurrentLinkOpener() { return Installed(); }

bool IsOpenableLink(const std::string& address) {
  if (!StartsWith(address, "http://") && !StartsWith(address, "https://")) return false;
  return std::none_of(address.begin(), address.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

bool OpenWithDesktop(const std::string& address) {
  std::string program = "xdg-open";
  std::string argument = address;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped on the side, so the game never waits for the desktop.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

}  // namespace morkel
