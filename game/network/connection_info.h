// connection_info.h: the main menu's session settings screen: input fields bound to the session
// manager's address, port, match name, name filter and password.
#pragma once

#include "runtime/core/core.h"
#include "runtime/ui/ui.h"

#include <string>

namespace morkel {

class ConnectionInfo : public Component {
  MORKEL_COMPONENT(ConnectionInfo, Component)
 public:
  // Each present field shows the current setting.
  void OnEnable() override;
  void VisitFields(FieldVisitor& v) override;

  void SetServerIP(const std::string& input);
  void SetServerName(const std::string& input);
  void SetServerNameFillter(const std::string& input);
  void SetPassword(const std::string& input);
  // Changes the port only when the text is a decimal number in 0-65535.
  void SetPort(const std::string& input);

  Ref<InputField> PortText;
  Ref<InputField> PaasswordText;
  Ref<InputField> ServerIPText;
  Ref<InputField> ServerNameText;
  Ref<InputField> ServerNameFillterText;
};

}  // namespace morkel
