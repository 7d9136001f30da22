// link_opener.h: what opens a web address on this machine's desktop. A program with a window installs
// the desktop's opener; without one (headless programs, dedicated hosts, tests) nothing is installed and
// no address is ever opened. Tests install their own recorder.
#pragma once

#include <functional>
#include <string>

namespace morkel {

// Opens `address`; false when it could not be handed over.
using LinkOpener = std::function<bool(const std::string& address)>;

// The opener in use; an empty one opens nothing. Process-wide.
void SetLinkOpener(LinkOpener opener);
const LinkOpener& CurrentLinkOpener();

// True for an address this game opens: "http://" or "https://" followed by at least one character,
// with no control characters or spaces.
bool IsOpenableLink(const std::string& address);

// Starts the desktop's opener ("xdg-open") with `address` as its one argument, without a shell, and
// does not wait for it; false when it could not be started.
bool OpenWithDesktop(const std::string& address);

}  // namespace morkel
