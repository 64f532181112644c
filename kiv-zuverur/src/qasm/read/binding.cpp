#include "qasm/read/binding.hpp"

#include <cmath>
#include <set>

#include "qasm/read/lex.hpp"
#include "qasm/read/stream.hpp"
#include "qasm/read/unroll.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::binding {

namespace {

Result<std::vector<lex::Token>> tokens_of(std::string_view source) {
  auto r = lex::lex(source);
  if (!r.ok()) return r.error().to_error();
  return std::move(r).value();
}

// Every declaration these tools look for begins with the word `input`. A
// text without it declares none: it is lexed only for its faults, one token
// at a time, and no list of its tokens is made.
bool declares_nothing(std::string_view source) { return source.find("input") == std::string_view::npos; }

Result<Unit> lexes(std::string_view source) {
  stream::Tokens tokens(source);
  tokens.finish();
  if (tokens.fault()) return tokens.fault()->to_error();
  return Unit{};
}

Error unlocated(std::string message) { return diag::Diagnostic(std::move(message), "Q114").to_error(); }

}  // namespace

Result<std::vector<std::string>> inputs(std::string_view source) {
  if (declares_nothing(source)) {
    KIV_CHECK(lexes(source));
    return std::vector<std::string>{};
  }
  KIV_TRY(const std::vector<lex::Token> tokens, tokens_of(source));
  const std::size_t n = tokens.size();
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < n) {
    if (!tokens[i].kind.is_ident("input")) {
      ++i;
      continue;
    }
    if (i + 1 >= n || !(tokens[i + 1].kind.is_ident("int") || tokens[i + 1].kind.is_ident("uint"))) {
      i += 2;
      continue;
    }
    std::size_t k = i + 2;
    if (k < n && tokens[k].kind.is_sym("[")) {
      while (k < n && !tokens[k].kind.is_sym("]")) ++k;
      if (k == n) break;
      ++k;
    }
    if (k < n) {
      if (const auto* name = tokens[k].kind.get<lex::Tok::Ident>()) names.push_back(name->text);
    }
    i = k + 1;
  }
  return names;
}

Result<std::vector<std::pair<std::string, std::string>>> parameters(std::string_view source) {
  if (declares_nothing(source)) {
    KIV_CHECK(lexes(source));
    return std::vector<std::pair<std::string, std::string>>{};
  }
  KIV_TRY(const std::vector<lex::Token> tokens, tokens_of(source));
  std::vector<std::pair<std::string, std::string>> out;
  for (const unroll::ParameterDecl& d : unroll::parameter_decls(tokens)) {
    out.emplace_back(d.name, std::string(source.substr(d.type_start, d.type_end - d.type_start)));
  }
  return out;
}

Result<std::string> bind(std::string_view source, const Values& values) {
  KIV_TRY(const std::vector<lex::Token> tokens, tokens_of(source));
  const std::vector<unroll::ParameterDecl> decls = unroll::parameter_decls(tokens);
  // Every name is looked up before any value is tested.
  std::set<std::string_view> declared;
  for (const unroll::ParameterDecl& d : decls) declared.insert(d.name);
  for (const auto& [name, value] : values) {
    if (!declared.contains(name)) {
      return unlocated("the program declares no `input float " + name + "` or `input angle " + name + "`");
    }
  }
  std::string out;
  std::size_t copied = 0;
  for (const unroll::ParameterDecl& d : decls) {
    const auto it = values.find(d.name);
    if (it == values.end()) continue;
    if (!std::isfinite(it->second)) return unlocated(d.name + ": a value that is not a finite number");
    out.append(source.substr(copied, d.decl_start - copied));
    out += "const ";
    out.append(source.substr(d.type_start, d.type_end - d.type_start));
    out += " " + d.name + " = " + text::debug(it->second) + ";";
    copied = d.decl_end;
  }
  out.append(source.substr(copied));
  return out;
}

}  // namespace kiv_zuverur::qasm::binding
