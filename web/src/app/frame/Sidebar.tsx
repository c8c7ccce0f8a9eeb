import { Link, NavLink, useLocation } from "react-router-dom";
import { AssistantTrigger } from "../../assistant";
import { AmbientButton } from "../../sound/AmbientButton";
import { SoundToggle, type SoundToggleLook } from "../../sound/SoundToggle";
import { productMark } from "./BootScreens";
import { Icon } from "../../shared/kit";
import { navItems, pageTitleFor } from "./navigation";

const soundOn: SoundToggleLook = {
  className: "sound-toggle sound-toggle--on",
  title: "关闭音效",
  label: "音效开启",
};
const soundOff: SoundToggleLook = {
  className: "sound-toggle",
  title: "开启音效",
  label: "音效关闭",
};

function navItemClass(to: string, isActive: boolean): string {
  return [
    "side-nav__item",
    to === "/settings" ? "side-nav__item--settings" : "",
    isActive ? "is-active" : "",
  ]
    .filter(Boolean)
    .join(" ");
}

export function Sidebar() {
  const { pathname } = useLocation();
  return (
    <aside className="sidebar">
      {/* A class function keeps the router's own "active" class off the brand. */}
      <NavLink to="/" end className={() => "brand"}>
        <span className="brand__mark" aria-hidden="true">
          {productMark}
        </span>
        <span className="brand__copy">
          <span>QUILLPAD</span>
          <span>笔耕墨语</span>
        </span>
      </NavLink>
      <p className="sidebar__page-title">{pageTitleFor(pathname)}</p>
      <nav className="side-nav" aria-label="主导航">
        {navItems.map((item) => (
          <NavLink
            key={item.to}
            to={item.to}
            end={item.end}
            className={({ isActive }) => navItemClass(item.to, isActive)}
          >
            <Icon name={item.icon} size={17} />
            <span className="side-nav__label">{item.label}</span>
            <span className="side-nav__en">{item.en}</span>
          </NavLink>
        ))}
      </nav>
      <div className="sidebar__foot">
        <AssistantTrigger />
        <SoundToggle on={soundOn} off={soundOff} />
        <AmbientButton />
        <Link to="/settings" className="mobile-settings-link" aria-label="设置" title="设置">
          <Icon name="gear" size={16} />
        </Link>
        <div className="offline-stamp">
          <span className="offline-stamp__dot" aria-hidden="true" />
          OFFLINE · LOCAL DB
        </div>
        <p className="sidebar__note">无需登录 · 无需联网 · 数据留在本机</p>
      </div>
    </aside>
  );
}
