#include "Paths.h"

#include <cstdlib>

std::string QelvaroRoot()
{
    const char* root = std::getenv(pszQELVARO_ROOT_VARIABLE);
    if (!root)
        return std::string();
    std::string result(root);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result == "/")
        return std::string();
    return result;
}

std::string QelvaroPath(const std::string& fixedPath)
{
    if (fixedPath.empty() || fixedPath[0] != '/')
        return fixedPath;
    return QelvaroRoot() + fixedPath;
}
