#include "main/shell/page_scripts.hpp"

#include "main/shell/command_call.hpp"
#include "main/shell/own_origin.hpp"
#include "main/shell/shell_names.hpp"

namespace kiv_zuverur_desktop::page_scripts {

// g++ 12 at -O2 misreads the string concatenations below, inlined into
// libstdc++'s copy, as writing past a short string's own buffer
// (-Warray-bounds, -Wstringop-overflow, -Wstringop-overread); the strings
// are built by the standard library alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
std::string shell_script() {
  // A call is a request on the own origin, answered by its response: bytes
  // cross, never script values. What is captured here is out of reach of the
  // page's later changes to fetch, JSON or Response, and `core` can be neither
  // replaced nor removed.
  const std::string global(shell_names::kGlobalObject);
  const std::string calls = std::string(own_origin::kOrigin) + std::string(command_call::kPath);
  return std::string("(() => {\n") +
         "  const send = window.fetch.bind(window);\n"
         "  const apply = Reflect.apply;\n"
         "  const textOf = Response.prototype.text;\n"
         "  const okOf = Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get;\n"
         "  const stringify = JSON.stringify;\n"
         "  const encode = encodeURIComponent;\n"
         "  const Failure = Error;\n"
         "  const settle = async (response) => {\n"
         "    const text = await apply(textOf, response, []);\n"
         "    if (apply(okOf, response, [])) return text;\n"
         "    throw new Failure(text);\n"
         "  };\n"
         "  const invoke = (name, args) => {\n"
         "    try {\n"
         "      const body = stringify(args === undefined ? {} : args) ?? 'null';\n"
         "      return send('" + calls + "' + encode(String(name)), { method: 'POST', body, cache: 'no-store' }).then(settle);\n"
         "    } catch (fault) {\n"
         "      return Promise.reject(fault);\n"
         "    }\n"
         "  };\n"
         "  const shell = {};\n"
         "  Object.defineProperty(shell, 'core', { value: Object.freeze({ invoke }), enumerable: true });\n"
         "  Object.freeze(shell);\n"
         "  Object.defineProperty(window, '" +
         global + "', { value: shell, enumerable: true });\n})();\n";
}
#pragma GCC diagnostic pop

}  // namespace kiv_zuverur_desktop::page_scripts
