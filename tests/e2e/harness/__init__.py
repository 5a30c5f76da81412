"""Drives the real presenter window in private, headless desktop sessions."""
