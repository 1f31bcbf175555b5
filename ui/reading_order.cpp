#include "ui/reading_order.h"

#include "engine/install_context.h"
#include "package/language_choice.h"

namespace tess {

bool RightToLeft(const InstallContext& context) {
  const LanguageTable& table = context.setup.Languages;
  const Array<LanguageId> ids = ParseLanguageIds(context.setup.Extensions.language_ids);
  const int32_t current = table.current_language();
  if (ids.Count() != table.LanguageCount() || current < 0 || current >= ids.Count()) return false;
  return IsRightToLeftLanguage(ids[current].id);
}

}  // namespace tess
