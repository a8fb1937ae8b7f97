#pragma once
// How a protocol of the logic facade is written once and expanded three ways.
//
// A protocol lists its operations in one macro that takes an operation macro
// OP and an instance expression X:
//
//   #define NR_FOO_PROTOCOL(OP, X)
//     OP(void, fooRefresh, (std::int32_t kind), X->fooRefresh(kind))
//     OP(bool, fooIsEmpty, (), X->isEmpty())
//
// (each line but the last ending in a backslash).
//
// Each entry is (result type, operation name, parameter list, call). The call
// is the expression the facade evaluates for the operation; it names the
// manager instance through X, so it can call an operation of the same name
// (the usual case), one of another name, an instance chosen by a key
// argument (X then uses a parameter by name) or a class operation (X unused).
//
// The protocol's interface class declares the operations with
// NR_LOGIC_PURE; the facade declares them with NR_LOGIC_OVERRIDE and defines
// them with NR_LOGIC_FORWARD, after defining NR_LOGIC_CLASS as its own class
// name. The call expression is used only by NR_LOGIC_FORWARD, so the headers
// that declare never see the manager classes.

#define NR_LOGIC_PURE(Result, name, params, call) virtual Result name params = 0;
#define NR_LOGIC_OVERRIDE(Result, name, params, call) Result name params override;
#define NR_LOGIC_FORWARD(Result, name, params, call) \
  Result NR_LOGIC_CLASS::name params { return call; }
