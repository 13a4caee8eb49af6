#include "transfer/uImportFromACT.h"

// Stands in until the ACT! import window lands: nothing is imported.
bool RunImportFromActWindow(QWidget*)
{
    return false;
}
