#include "main/page_scripts.hpp"

#include "main/shell_names.hpp"

namespace kiv_zuverur_desktop::page_scripts {

std::string shell_script() {
  // The page's later changes to JSON or to the handler cannot reach what is
  // captured here, and `core` can be neither replaced nor removed.
  const std::string global(shell_names::kGlobalObject);
  return std::string("(() => {\n") + "  const handler = window.webkit.messageHandlers." + std::string(kBridgeHandler) +
         ";\n"
         "  const post = handler.postMessage.bind(handler);\n"
         "  const stringify = JSON.stringify;\n"
         "  const invoke = (name, args) => {\n"
         "    try {\n"
         "      return post({ name: String(name), args: stringify(args === undefined ? {} : args) ?? 'null' });\n"
         "    } catch (fault) {\n"
         "      return Promise.reject(fault);\n"
         "    }\n"
         "  };\n"
         "  const shell = {};\n"
         "  Object.defineProperty(shell, 'core', { value: Object.freeze({ invoke }), enumerable: true });\n"
         "  Object.defineProperty(window, '" +
         global + "', { value: shell, enumerable: true });\n})();\n";
}

std::string updater_script() {
  const std::string global(shell_names::kGlobalObject);
  return "(() => {\n  const shell = window." + global +
         ";\n"
         "  if (!shell || !shell.core) return;\n"
         "  const invoke = shell.core.invoke;\n"
         "  const call = (command) => (options) => invoke('plugin:updater|' + command, options ?? {});\n"
         "  const updater = Object.freeze({\n"
         "    check: call('check'),\n"
         "    download: call('download'),\n"
         "    install: call('install'),\n"
         "    downloadAndInstall: call('download_and_install'),\n"
         "  });\n"
         "  Object.defineProperty(shell, 'updater', { value: updater, enumerable: true });\n"
         "  Object.freeze(shell);\n})();\n";
}

}  // namespace kiv_zuverur_desktop::page_scripts
