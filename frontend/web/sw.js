// The page's service worker (its build name and files filled in by package_page.py):
// after a first visit the page plays without a network. Each build's files are kept
// together in a cache named by the build's content, and every file but the page itself
// is asked for by the build's name (?v=...), so the files of two builds never mix: a
// page from the network asks for its own build's files, a page from the cache for the
// cached build's. The page itself comes from the network when there is one.
'use strict';

const build = '@BUILD@';
const cacheName = 'quimble-' + build;
const files = @FILES@;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, {cache: 'reload'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('quimble-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() =>
      caches.open(cacheName).then((cache) => cache.match('./'))
        .then((page) => page || Response.error())));
    return;
  }
  event.respondWith(caches.match(request).then((kept) => kept || fetch(request)));
});
