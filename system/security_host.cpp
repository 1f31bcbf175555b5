#include "system/security.h"

namespace tess {

// The native build applies no Windows security; portable code still gets answers.
String CurrentUserSid() { return "S-1-5-21-1000"; }
uint32_t AddRightsGrant(const String&, const RightsGrant&) { return 0; }
uint32_t SetProtectedSecurity(const String&, const String&) { return 0; }

}  // namespace tess
