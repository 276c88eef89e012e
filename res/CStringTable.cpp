#include "res/CStringTable.h"

#include "res/ResourceIds.h"

QString CStringTable::Load(int stringId) {
    switch (stringId) {
    case ResourceId::AboutMenuString:
        return QStringLiteral("关于 Tunebrisk(&A)...");
    case ResourceId::RuleStatusString:
        return QStringLiteral("管理文件重命名方法");
    default:
        return {};
    }
}
