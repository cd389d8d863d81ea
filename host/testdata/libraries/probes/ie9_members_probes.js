// Members and events of IE9 standards mode that pages and their libraries
// use without a library around them: namespaced elements and attributes,
// a style's property methods, a link's address parts, the focus events
// and window.onerror for errors after the page has loaded.

var xhtml = 'http://www.w3.org/1999/xhtml';
var xlink = 'http://www.w3.org/1999/xlink';
function byId(id) { return document.getElementById(id); }

probe('createElementNS and namespaceURI', function () {
  var made = document.createElementNS(xhtml, 'div');
  made.innerHTML = '<span>in</span>';
  byId('fixture').appendChild(made);
  var r = [made.tagName, made.nodeName, made.localName, made.namespaceURI, made.nodeType,
    made.firstChild.namespaceURI, document.body.namespaceURI, document.documentElement.namespaceURI,
    made.offsetHeight > 0, made instanceof HTMLDivElement];
  var input = document.createElementNS(xhtml, 'input');
  input.value = 'typed';
  r.push(input.tagName, input.type, input.value);
  made.parentNode.removeChild(made);
  return r;
});
probe('attributes without a namespace', function () {
  var el = byId('styled');
  el.setAttributeNS(null, 'data-x', '1');
  var r = [el.getAttribute('data-x'), el.getAttributeNS(null, 'data-x'), el.hasAttributeNS(null, 'data-x'),
    el.hasAttributeNS('', 'data-x'), el.getAttributeNS(null, 'data-none')];
  el.setAttribute('data-y', '2');
  r.push(el.getAttributeNS(null, 'data-y'), el.hasAttributeNS(xlink, 'data-y'));
  el.removeAttributeNS(null, 'data-x');
  el.removeAttributeNS(null, 'data-y');
  r.push(el.hasAttribute('data-x'), el.getAttribute('data-y'), el.hasAttributeNS(null, 'data-x'));
  return r;
});
probe('attributes in a namespace', function () {
  var el = document.createElement('div');
  el.setAttributeNS(xlink, 'xlink:href', '#a');
  var r = [el.getAttributeNS(xlink, 'href'), el.getAttribute('xlink:href'), el.hasAttributeNS(xlink, 'href'),
    el.hasAttributeNS(null, 'href'), el.getAttributeNS(null, 'href'), el.hasAttribute('xlink:href')];
  el.setAttributeNS(xlink, 'xlink:href', '#b');
  r.push(el.getAttributeNS(xlink, 'href'), el.attributes.length);
  el.removeAttributeNS(xlink, 'href');
  r.push(el.hasAttributeNS(xlink, 'href'), el.hasAttribute('xlink:href'), el.attributes.length);
  return r;
});
probe('namespace errors', function () {
  var el = document.createElement('div'), r = [];
  try {
    el.setAttributeNS(null, 'x:y', '1');
    r.push('set');
  } catch (e) {
    r.push(e.name, e.code, el.hasAttribute('x:y'));
  }
  el.setAttributeNS('urn:probe', 'p:q', 'v');
  r.push(el.getAttributeNS('urn:probe', 'q'), el.getAttribute('p:q'), el.getAttributeNS('urn:other', 'q'));
  return r;
});
probe('style setProperty getPropertyValue removeProperty', function () {
  var el = document.createElement('div');
  byId('fixture').appendChild(el);
  var s = el.style;
  s.setProperty('background-color', 'rgb(1, 2, 3)', '');
  var r = [s.getPropertyValue('background-color'), s.backgroundColor];
  s.setProperty('margin-left', '5px', 'important');
  r.push(s.getPropertyValue('margin-left'), s.getPropertyPriority('margin-left'), s.marginLeft,
    s.getPropertyPriority('background-color'));
  r.push(s.removeProperty('background-color'), s.backgroundColor, s.getPropertyValue('background-color'));
  r.push(s.removeProperty('color'));
  s.setProperty('width', '40px');
  r.push(el.offsetWidth, s.getPropertyValue('WIDTH'));
  s.setProperty('width', '');
  r.push(s.width, el.offsetWidth === byId('fixture').offsetWidth);
  el.parentNode.removeChild(el);
  return r;
});
probe('computed style getPropertyValue', function () {
  var computed = window.getComputedStyle(byId('styled'), null);
  return [computed.getPropertyValue('margin-left'), computed.getPropertyValue('color'),
    computed.getPropertyValue('display'), computed.getPropertyValue('no-such-property')];
});
probe('link address parts', function () {
  var a = byId('link');
  return [a.protocol, a.host, a.hostname, a.port, a.pathname, a.search, a.hash];
});
probe('setting link address parts', function () {
  var a = document.createElement('a');
  a.href = 'http://example.com:8080/dir/page.html?q=1#top';
  var r = [];
  a.hash = 'next';
  r.push(a.href);
  a.search = '?z=2';
  r.push(a.href);
  a.pathname = '/other/place';
  r.push(a.href);
  a.port = '81';
  r.push(a.href);
  a.hostname = 'example.net';
  r.push(a.href);
  a.host = 'example.org:9090';
  r.push(a.href);
  a.protocol = 'https:';
  r.push(a.href, a.getAttribute('href'));
  a.hash = '';
  a.search = '';
  r.push(a.href, a.hash, a.search);
  return r;
});
probe('area address parts', function () {
  var area = byId('area');
  var r = [area.protocol, area.host, area.hostname, area.port, area.pathname, area.search, area.hash];
  area.hash = '#w';
  r.push(area.href);
  return r;
});
probe('focus and blur by script', function () {
  var first = byId('first'), second = byId('second'), seen = [];
  function note(e) { seen.push(e.type + ' ' + (e.target || e.srcElement).id); }
  var types = ['focus', 'blur', 'focusin', 'focusout'];
  for (var i = 0; i < types.length; i++) {
    first.addEventListener(types[i], note, false);
    second.addEventListener(types[i], note, false);
  }
  var bubbled = [];
  function noteForm(e) { bubbled.push(e.type + ' ' + e.target.id); }
  var form = byId('form');
  form.addEventListener('focusin', noteForm, false);
  form.addEventListener('focusout', noteForm, false);
  form.addEventListener('focus', noteForm, false);
  first.focus();
  var active1 = document.activeElement.id;
  second.focus();
  var active2 = document.activeElement.id;
  second.blur();
  var r = [seen, bubbled, active1, active2, document.activeElement === second];
  for (i = 0; i < types.length; i++) {
    first.removeEventListener(types[i], note, false);
    second.removeEventListener(types[i], note, false);
  }
  form.removeEventListener('focusin', noteForm, false);
  form.removeEventListener('focusout', noteForm, false);
  form.removeEventListener('focus', noteForm, false);
  return r;
});
probe('focus handlers and captured focus', function () {
  var note = byId('note'), seen = [];
  note.onfocus = function (e) { seen.push('onfocus ' + (e ? e.type : window.event.type)); };
  note.onblur = function () { seen.push('onblur'); };
  document.addEventListener('focus', function capture(e) {
    seen.push('captured ' + e.target.id);
    document.removeEventListener('focus', capture, true);
  }, true);
  note.focus();
  note.focus();
  note.blur();
  note.onfocus = null;
  note.onblur = null;
  return seen;
});
probeLater('onerror for an error in a timer', function (done) {
  var old = window.onerror;
  window.onerror = function (message, url, line) {
    window.onerror = old;
    done([/thrown in a timer/.test(String(message)), /ie9_members_probes\.js$/.test(String(url)), line]);
    return true;
  };
  setTimeout(function () {
    throw new Error('thrown in a timer');
  }, 0);
});
probe('onerror for an error in a listener', function () {
  var old = window.onerror, reported = [], after = [];
  window.onerror = function (message, url, line) {
    reported.push(/listener failed/.test(String(message)), /ie9_members_probes\.js$/.test(String(url)), line);
    return true;
  };
  var target = byId('clicked');
  function fails() { throw new Error('listener failed'); }
  function next() { after.push('next listener ran'); }
  target.addEventListener('click', fails, false);
  target.addEventListener('click', next, false);
  target.click();
  target.removeEventListener('click', fails, false);
  target.removeEventListener('click', next, false);
  window.onerror = old;
  return [reported, after];
});
