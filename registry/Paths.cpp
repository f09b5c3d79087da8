#include "Paths.h"

#include <cstdlib>

const char* const pszLINUX_FILE_REGISTRY_HKLM_ENHANCE = "/opt/Qelvaro/HKLM_User";
const char* const pszLINUX_FILE_REGISTRY_HKLM_ENHANCE_CACHE = "/opt/Qelvaro/HKLM_User";
const char* const pszLINUX_FILE_REGISTRY_HKLM_KERNEL = "/opt/Qelvaro/HKLM_Kernel";
const char* const pszLINUX_FILE_REGISTRY_HKLM_KERNEL_CACHE = "/opt/Qelvaro/HKLM_Kernel";
const char* const pszLINUX_FILE_REGISTRY_HK_CPL = "/opt/Qelvaro/HKLM_User";
const char* const pszLINUX_FILE_REGISTRY_HK_CPL_CACHE = "/opt/Qelvaro/HKLM_User";
const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL = "/opt/Qelvaro/HKLM_All";
const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_CACHE = "/opt/Qelvaro/HKLM_All";
const char* const pszLINUX_FILE_ANDROID_REGISTRY_HKLM_ALL_MARKSUCCESS = "/opt/Qelvaro/SuccessCopy";
const char* const pszLINUX_FILE_USER_DIR = "/var/lib/Qelvaro";
const char* const pszQELVARO_INSTALL_DIR = "/opt/Qelvaro";
const char* const pszQELVARO_BUS_SOCKET = "/var/run/dbus/qelvaro_bus_socket";

const char* const pszQELVARO_ROOT_VARIABLE = "QELVARO_ROOT";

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
