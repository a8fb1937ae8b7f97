// Macros that turn a group of ProtocolCommands.def into the registration of its
// records, inside a function with an `int& firstError`. No include guard: it is
// included once per group; ProtocolCommandsEnd.def undefines the macros.

#define NR_RECORD_REGISTER(Class) \
  keepFirstRegistryError(firstError, pf::core::registerClass<Class>(#Class, Class::makePropertyTable()));
#define NR_REQUEST(Class, Base, fn, servant, tableClass) NR_RECORD_REGISTER(Class)
#define NR_RESPONSE(Class, fn, servant) NR_RECORD_REGISTER(Class)
#define NR_LOCAL_REQUEST(Class, Base, fn, servant) NR_RECORD_REGISTER(Class)
#define NR_LOCAL_RESPONSE(Class, fn, servant) NR_RECORD_REGISTER(Class)
