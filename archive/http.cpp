// SPDX-License-Identifier: MIT
#include "archive/http.h"

#include <strings.h>

namespace archive {

namespace {

// Searches a request's fields and the route table in order, the first match winning. Query names
// must match exactly, header names without regard to case. RouteTable::add prepares each pattern
// once, and find then only compares or matches, noting the methods of routes that fit the path but
// not the request, so that a wrong method can be told from an unknown path.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

bool HttpRequest::hasParam(const std::string& name) const {
  for (const auto& [key, value] : query)
    if (key == name) return true;
  return false;
}

std::string HttpRequest::param(const std::string& name) const {
  for (const auto& [key, value] : query)
    if (key == name) return value;
  return "";
}

std::vector<std::string> HttpRequest::params(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : query)
    if (key == name) values.push_back(value);
  return values;
}

std::string HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return "";
}

// Replaces the first header of that name, whatever its case, and appends one when there is none.
void HttpResponse::setHeader(const std::string& name, const std::string& value) {
  for (auto& [key, old] : headers)
    if (sameName(key, name)) {
      old = value;
      return;
    }
  headers.emplace_back(name, value);
}

Route& RouteTable::add(std::string method, std::string pattern, HttpHandler handle) {
  Route route;
  route.method = std::move(method);
  // A dot counts as a special character too, so a path such as "/style.css" is matched as a
  // regular expression.
  route.literal = pattern.find_first_of("()[]{}\\.*+?|^$") == std::string::npos;
  if (!route.literal) route.compiled = std::regex(pattern);
  route.pattern = std::move(pattern);
  route.handle = std::move(handle);
  route.takesBody = route.method == "POST" || route.method == "PUT";
  routes_.push_back(std::move(route));
  // The reference points into the vector: it holds until the next add, which may move the routes.
  return routes_.back();
}

const Route* RouteTable::find(const std::string& method, const std::string& path,
                              std::vector<std::string>& captures, std::string& allowed) const {
  // The conditional yields a temporary string, which this reference keeps alive to the end of the
  // function.
  const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
  allowed.clear();
  for (const Route& route : routes_) {
    std::smatch groups;
    bool matches = route.literal ? route.pattern == path
                                 : std::regex_match(path, groups, route.compiled);
    if (!matches) continue;
    if (route.method != wanted) {
      // A method is listed once. For a path with GET and POST routes, DELETE gets "GET, HEAD,
      // POST".
      if (allowed.find(route.method) == std::string::npos)
        allowed += (allowed.empty() ? "" : ", ") + route.method +
                   (route.method == "GET" ? ", HEAD" : "");
      continue;
    }
    captures.clear();
    // Group 0 is the whole path and is skipped. A literal route leaves groups empty and so has no
    // captures.
    for (std::size_t k = 1; k < groups.size(); ++k) captures.push_back(groups[k].str());
    // allowed may hold methods of routes passed on the way here, so it has a meaning only beside
    // nullptr.
    return &route;
  }
  return nullptr;
}

}  // namespace archive
