// Benchmarks of tokenizer.h through guest entries.
