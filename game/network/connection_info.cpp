// connection_info.cpp: showing and changing the session settings.
#include "game/network/connection_info.h"

#include "game/core/morkel.h"
#include "game/network/game_network.h"
#include "runtime/math/number_text.h"

namespace morkel {

// Ties a settings screen to the session manager in both directions: OnEnable fills the input
// fields from it, and the setters, registered by name as receivers, write each typed value back.
// The component holds no copy of the settings. The manager is looked up on each call, and without
// one nothing changes.
MORKEL_REGISTER_COMPONENT(ConnectionInfo, Receive("SetServerIP", &ConnectionInfo::SetServerIP),
                          Receive("SetServerName", &ConnectionInfo::SetServerName),
                          Receive("SetServerNameFillter", &ConnectionInfo::SetServerNameFillter),
                          Receive("SetPassword", &ConnectionInfo::SetPassword),
                          Receive("SetPort", &ConnectionInfo::SetPort));

void ConnectionInfo::VisitFields(FieldVisitor& v) {
  v.Field("PortText", PortText);
  v.Field("PaasswordText", PaasswordText);
  v.Field("ServerIPText", ServerIPText);
  v.Field("ServerNameText", ServerNameText);
  v.Field("ServerNameFillterText", ServerNameFillterText);
}

void ConnectionInfo::OnEnable() {
  GameNetwork* network = Morkel::gameNetwork();
  if (!network) return;
  // Each field is tested on its own, so a screen may leave some of them out.
  if (InputField* field = PortText.Get()) field->SetText(std::to_string(network->NetworkPort));
  if (InputField* field = ServerIPText.Get()) field->SetText(network->NetworkAddress);
  if (InputField* field = ServerNameText.Get()) field->SetText(network->MatchName);
  if (InputField* field = ServerNameFillterText.Get()) field->SetText(network->HostNameFillter);
  if (InputField* field = PaasswordText.Get()) field->SetText(network->HostPassword);
}

void ConnectionInfo::SetServerIP(const std::string& input) {
  if (GameNetwork* network = Morkel::gameNetwork()) network->NetworkAddress = input;
}

// HostGame passes this name on when it creates a match, so a later change does not go through that
// request.
void ConnectionInfo::SetServerName(const std::string& input) {
  if (GameNetwork* network = Morkel::gameNetwork()) network->MatchName = input;
}

// FindInternetMatch reads the filter when it asks for the list; a list already received is not
// filtered again.
void ConnectionInfo::SetServerNameFillter(const std::string& input) {
  if (GameNetwork* network = Morkel::gameNetwork()) network->HostNameFillter = input;
}

// This password is the one a hosted match is created with. Joining a private match takes the
// password typed into the popup instead.
void ConnectionInfo::SetPassword(const std::string& input) {
  if (GameNetwork* network = Morkel::gameNetwork()) network->HostPassword = input;
}

// Cut to 16 bits, 70000 would become 4464, so it is refused, while 0 and 65535 are accepted. A
// refused text is not replaced in the field here; OnEnable shows the port in force the next time.
void ConnectionInfo::SetPort(const std::string& input) {
  GameNetwork* network = Morkel::gameNetwork();
  int32_t port = 0;
  // A number outside the port range would be cut down to another port on use: keep the old one, as
  // for text that is no number at all.
  if (network && TryParseInt32(input, port) && port >= 0 && port <= 65535) network->NetworkPort = port;
}

}  // namespace morkel
